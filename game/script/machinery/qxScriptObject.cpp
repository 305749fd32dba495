// qxScriptObject: the saved form's Save and Load.
#include "script/machinery/qxScriptObject.h"

#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"

void TransferNodeRect(qxDumpFields& fields, qxNodeRect& rect)
{
    fields.Int(rect.left);
    fields.Int(rect.top);
    fields.Int(rect.right);
    fields.Int(rect.bottom);
}

qxScriptObject::qxScriptObject(qxScriptServices* services) : m_services(services)
{
    QX_ON_MESSAGE(OnSave);
    QX_ON_MESSAGE(OnLoad);
}

void qxScriptObject::Save(qxSerializeSave& writer)
{
    qxDumpFields fields(writer);
    Transfer(fields);
}

void qxScriptObject::Load(qxSerializeLoad& reader)
{
    qxDumpFields fields(reader);
    Transfer(fields);
}

void qxScriptObject::OnSave(qxSerializeSave& save, const qxMessageContext&)
{
    Save(save);
}

void qxScriptObject::OnLoad(qxSerializeLoad& load, const qxMessageContext&)
{
    Load(load);
}

// qxScriptObject: the saved form's Save and Load.
#include "script/qxScriptObject.h"

#include "script/qxDumpFields.h"
#include "script/qxSerializeLoad.h"
#include "script/qxSerializeSave.h"

// Saving and loading share one path: the message handler passes its payload to Save or Load, which
// wraps it in qxDumpFields and runs the same virtual Transfer, so one field order serves both
// directions.
void TransferNodeRect(qxDumpFields& fields, qxNodeRect& rect)
{
    fields.Int(rect.left);
    fields.Int(rect.top);
    fields.Int(rect.right);
    fields.Int(rect.bottom);
}

qxScriptObject::qxScriptObject(qxScriptServices* services) : m_services(services)
{
    QX_REGISTER_MESSAGE(qxSerializeSave::kMessageId, OnSave);
    QX_REGISTER_MESSAGE(qxSerializeLoad::kMessageId, OnLoad);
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

void qxScriptObject::OnSave(void* payload, int32_t, int32_t)
{
    Save(*static_cast<qxSerializeSave*>(payload));
}

// The size is ignored and the cast unchecked: the payload must point to a live qxSerializeLoad.
void qxScriptObject::OnLoad(void* payload, int32_t, int32_t)
{
    Load(*static_cast<qxSerializeLoad*>(payload));
}

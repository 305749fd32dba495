// qxCreateHumanDriver: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCreateHumanDriver.h"

#include "script/qxDumpFields.h"
#include "script/qxSerializeLoad.h"

void qxCreateHumanDriver::Transfer(qxDumpFields& fields)
{
    qxSerializeLoad* const reader = fields.GetReader();
    if (fields.Has(9) || reader == nullptr)
    {
        fields.RefList(sourceTriggers);
    }
    else
    {
        // Older files hold one source, and from version 2 on a second; both are kept even when null.
        for (int32_t i = fields.GetVersion() == 1 ? 1 : 0; i < 2 && !reader->HasStopped(); ++i)
            sourceTriggers.push_back(reader->ReadObjectRef());
    }
    qxTrigger::Transfer(fields);
}

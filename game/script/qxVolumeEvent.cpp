// qxVolumeEvent: the saved form shared by the volume events.
#include "script/qxVolumeEvent.h"

#include "script/qxDumpFields.h"

void qxVolumeEvent::Transfer(qxDumpFields& fields)
{
    fields.Int(referMode);
    qxTrigger::Transfer(fields);
}

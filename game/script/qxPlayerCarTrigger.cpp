// qxPlayerCarTrigger: its saved form, which has no qxTrigger part.
#include "script/qxPlayerCarTrigger.h"

#include "script/qxDumpFields.h"

void qxPlayerCarTrigger::Transfer(qxDumpFields& fields)
{
    TransferNodeRect(fields, nodeRect);
    fields.RefList(enterTargets);
    fields.RefList(leaveTargets);
    fields.RefList(nearTargets);
    fields.RefList(targets);
}

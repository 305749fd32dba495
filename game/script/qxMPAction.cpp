// qxMPAction: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxMPAction.h"

#include "script/qxDumpFields.h"

void qxMPAction::Transfer(qxDumpFields& fields)
{
    fields.RefListSince(receivers, 19);
    fields.Ref(sourceTrigger);
    fields.Int(action);
    fields.Int(value);
    qxTrigger::Transfer(fields);
}

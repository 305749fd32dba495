// qxEntityKilledEvent: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxEntityKilledEvent.h"

#include "script/qxDumpFields.h"

void qxEntityKilledEvent::Transfer(qxDumpFields& fields)
{
    fields.Int(reportMode);
    fields.Int(fireMode);
    qxTrigger::Transfer(fields);
}

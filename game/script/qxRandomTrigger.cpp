// qxRandomTrigger: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxRandomTrigger.h"

#include "script/qxDumpFields.h"

void qxRandomTrigger::Transfer(qxDumpFields& fields)
{
    fields.Int(fireCount);
    qxTrigger::Transfer(fields);
}

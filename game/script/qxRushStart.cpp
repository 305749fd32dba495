// qxRushStart: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxRushStart.h"

#include "script/qxDumpFields.h"

void qxRushStart::Transfer(qxDumpFields& fields)
{
    fields.RefList(playerTriggers);
    qxTrigger::Transfer(fields);
}

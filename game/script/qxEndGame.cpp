// qxEndGame: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxEndGame.h"

#include "script/qxDumpFields.h"

void qxEndGame::Transfer(qxDumpFields& fields)
{
    fields.Byte(silent);
    fields.Byte(success);
    qxTrigger::Transfer(fields);
}

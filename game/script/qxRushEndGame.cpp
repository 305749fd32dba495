// qxRushEndGame: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxRushEndGame.h"

#include "script/qxDumpFields.h"

void qxRushEndGame::Transfer(qxDumpFields& fields)
{
    fields.Int(respect);
    fields.Int(money);
    fields.Int(contacts);
    fields.StringList(earnCars);
    fields.StringList(loseCars);
    qxTrigger::Transfer(fields);
}

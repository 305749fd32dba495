// qxMPScoreMenu: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxMPScoreMenu.h"

#include "script/qxDumpFields.h"

void qxMPScoreMenu::Transfer(qxDumpFields& fields)
{
    fields.RefList(teamTriggers);
    qxTrigger::Transfer(fields);
}

// qxRushCreatePlayer: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxRushCreatePlayer.h"

#include "script/qxDumpFields.h"

void qxRushCreatePlayer::Transfer(qxDumpFields& fields)
{
    fields.String(playerName);
    fields.Byte(allowAI);
    if (fields.Has(24))
        fields.Byte(allowCarSelect);
    if (fields.Has(32))
        fields.Int(aiNameIndex);
    qxTrigger::Transfer(fields);
}

// qxHUDLink: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxHUDLink.h"

#include "script/qxDumpFields.h"

void qxHUDLink::Transfer(qxDumpFields& fields)
{
    fields.String(imageName);
    fields.Color(colour);
    fields.Int(hudSlot);
    fields.Int(linkMode);
    fields.RefList(linkedTriggers);
    if (fields.IsReading())
    {
        hudSlot %= kHudSlots;
        linkMode %= kLinkModes;
    }
    qxTrigger::Transfer(fields);
}

// qxGiveItem: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxGiveItem.h"

#include "script/qxDumpFields.h"

void qxGiveItem::Transfer(qxDumpFields& fields)
{
    fields.RefList(carTriggers);
    fields.Int(itemKind);
    // Saving writes the kind as held and then brings it into the kinds' range (a remainder that keeps the
    // sign), so an editor's out-of-range kind is written once and corrected after.
    if (!fields.IsReading())
        itemKind %= kItemKinds;
    if (fields.Has(17))
        fields.Byte(lastOnly);
    qxTrigger::Transfer(fields);
}

// qxControlItem: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxControlItem.h"

#include "script/qxDumpFields.h"

void qxControlItem::Transfer(qxDumpFields& fields)
{
    fields.RefList(carTriggers);
    fields.Int(controlKind);
    fields.Int(controlValue);
    fields.Ref(aimTrigger);
    if (fields.Has(17))
        fields.Byte(lastOnly);
    qxTrigger::Transfer(fields);
}

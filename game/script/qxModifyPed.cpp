// qxModifyPed: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxModifyPed.h"

#include "script/qxDumpFields.h"

void qxModifyPed::Transfer(qxDumpFields& fields)
{
    fields.Byte(setMode);
    fields.Int(mode);
    fields.Byte(setAnimation);
    fields.String(animationName);
    fields.Byte(setHealth);
    fields.Float(health);
    fields.Byte(setMaxHealth);
    fields.Float(maxHealth);
    fields.Ref(targetTrigger);
    fields.RefList(pedTriggers);
    if (fields.Has(12))
    {
        fields.Byte(setPriority);
        fields.Float(priority);
    }
    qxTrigger::Transfer(fields);
}

// qxCreatePed: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCreatePed.h"

#include "script/qxDumpFields.h"

void qxCreatePed::Transfer(qxDumpFields& fields)
{
    fields.String(pedType);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    fields.Int(mode);
    fields.String(animationName);
    fields.Float(health);
    fields.Float(maxHealth);
    fields.Ref(targetTrigger);
    if (fields.Has(12))
        fields.Float(priority);
    qxTrigger::Transfer(fields);
}

// qxCheckpoint: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCheckpoint.h"

#include "script/qxDumpFields.h"

void qxCheckpoint::Transfer(qxDumpFields& fields)
{
    fields.Vector3(position);
    fields.Quaternion(rotation);
    fields.String(modelName);
    fields.String(soundName);
    fields.String(hudImage);
    fields.Byte(alwaysVisible);
    fields.Byte(hidden);
    fields.Byte(silent);
    if (fields.Has(23))
    {
        fields.Float(time);
        fields.RefList(alternateTargets);
    }
    qxTrigger::Transfer(fields);
}

// qxCreateSound: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCreateSound.h"

#include "script/qxDumpFields.h"

void qxCreateSound::Transfer(qxDumpFields& fields)
{
    fields.Ref(anchorTrigger);
    fields.String(soundName);
    fields.Byte(spatial);
    fields.Vector3(offset);
    fields.Float(minDistance);
    fields.Float(maxDistance);
    fields.Byte(looped);
    if (fields.Has(21))
        fields.Byte(specialVolume);
    qxTrigger::Transfer(fields);
}

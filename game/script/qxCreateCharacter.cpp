// qxCreateCharacter: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCreateCharacter.h"

#include "script/qxDumpFields.h"

void qxCreateCharacter::Transfer(qxDumpFields& fields)
{
    fields.String(characterName);
    fields.Int(weaponType);
    fields.Float(health);
    fields.Float(maxHealth);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    if (fields.Has(10))
        fields.Byte(spawnAtPose);
    qxTrigger::Transfer(fields);
}

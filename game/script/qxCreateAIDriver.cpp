// qxCreateAIDriver: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCreateAIDriver.h"

#include "script/qxDumpFields.h"

// Passes the settings through in file order, so moving a call shifts every field after it. A field
// whose version test fails is skipped and keeps its value, for example priority 0.5 in a new
// object.
void qxCreateAIDriver::Transfer(qxDumpFields& fields)
{
    fields.RefListSince(carTriggers, 5);
    fields.Int(weaponLevel);
    fields.Byte(spawnNearTarget);
    fields.Byte(spawnRockets);
    fields.Byte(horn);
    fields.Byte(followPath);
    fields.String(firstPathNode);
    if (fields.Has(3))
    {
        fields.Byte(respawnNearTarget);
        fields.Byte(lights);
        fields.Byte(nonAggressive);
        fields.Float(maxVelocity);
        fields.Float(maxAcceleration);
    }
    fields.RefList(route);
    if (fields.Has(7))
    {
        fields.Byte(allowWeaponControl);
        fields.Byte(allowBoostControl);
    }
    // The version numbers do not ascend here: position in the file decides the order, not age.
    if (fields.Has(20))
        fields.Byte(crushTraffic);
    if (fields.Has(8))
        fields.String(driverName);
    if (fields.Has(11))
        fields.Float(priority);
    qxTrigger::Transfer(fields);
}

// qxMPCreateCar: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxMPCreateCar.h"

#include "script/qxDumpFields.h"

void qxMPCreateCar::Transfer(qxDumpFields& fields)
{
    fields.Vector3(velocity);
    fields.Float(health);
    fields.Float(maxHealth);
    fields.Byte(horn);
    fields.Byte(lights);
    fields.String(driverName);
    fields.Float(priority);
    fields.Byte(randomLocations);
    fields.RefList(spawnLocations);
    qxTrigger::Transfer(fields);
}

// qxCreateCar: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCreateCar.h"

#include "script/qxDumpFields.h"

void qxCreateCar::Transfer(qxDumpFields& fields)
{
    fields.String(carType);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    fields.Vector3(velocity);
    if (fields.Has(3))
    {
        fields.Float(health);
        fields.Float(maxHealth);
        fields.Byte(horn);
        fields.Byte(lights);
    }
    if (fields.Has(8))
        fields.String(driverName);
    if (fields.Has(11))
        fields.Float(priority);
    if (fields.Has(26))
        fields.Int(colour);
    if (fields.Has(28))
        fields.Byte(allowSpot);
    if (fields.Has(30))
        fields.Float(boost);
    qxTrigger::Transfer(fields);
}

// qxDestroyAIDriver: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxDestroyAIDriver.h"

#include "script/qxDumpFields.h"

void qxDestroyAIDriver::Transfer(qxDumpFields& fields)
{
    fields.Byte(keepCar);
    qxTrigger::Transfer(fields);
}

// qxLoadSky: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxLoadSky.h"

#include "script/qxDumpFields.h"

void qxLoadSky::Transfer(qxDumpFields& fields)
{
    fields.String(skyName);
    qxTrigger::Transfer(fields);
}

// qxScriptClean: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxScriptClean.h"

#include "script/qxDumpFields.h"

void qxScriptClean::Transfer(qxDumpFields& fields)
{
    fields.Byte(cleanWorld);
    fields.Byte(cleanScript);
    qxTrigger::Transfer(fields);
}

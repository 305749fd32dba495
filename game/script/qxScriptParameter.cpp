// qxScriptParameter: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxScriptParameter.h"

#include "script/qxDumpFields.h"

void qxScriptParameter::Transfer(qxDumpFields& fields)
{
    fields.String(parameterName);
    qxTrigger::Transfer(fields);
}

// qxScriptLink: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxScriptLink.h"

#include "script/qxDumpFields.h"

void qxScriptLink::Transfer(qxDumpFields& fields)
{
    fields.String(scriptName);
    qxTrigger::Transfer(fields);
}

// qxTimeTrigger: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxTimeTrigger.h"

#include "script/qxDumpFields.h"

void qxTimeTrigger::Transfer(qxDumpFields& fields)
{
    fields.Float(duration);
    qxTrigger::Transfer(fields);
}

// qxKeyTrigger: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxKeyTrigger.h"

#include "script/qxDumpFields.h"

void qxKeyTrigger::Transfer(qxDumpFields& fields)
{
    fields.Int(keyMode);
    fields.IntList(keyCodes);
    qxTrigger::Transfer(fields);
}

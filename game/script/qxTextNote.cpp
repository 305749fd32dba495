// qxTextNote: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxTextNote.h"

#include "script/qxDumpFields.h"

void qxTextNote::Transfer(qxDumpFields& fields)
{
    fields.String(text);
    qxTrigger::Transfer(fields);
}

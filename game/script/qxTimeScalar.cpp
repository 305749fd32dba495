// qxTimeScalar: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxTimeScalar.h"

#include "script/qxDumpFields.h"

void qxTimeScalar::Transfer(qxDumpFields& fields)
{
    fields.Float(scale);
    fields.Float(fadeIn);
    fields.Float(wait);
    fields.Float(fadeOut);
    if (fields.IsReading())
        elapsed = GetTotal();
    qxTrigger::Transfer(fields);
}

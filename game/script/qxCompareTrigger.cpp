// qxCompareTrigger: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCompareTrigger.h"

#include "script/qxDumpFields.h"

void qxCompareTrigger::Transfer(qxDumpFields& fields)
{
    fields.Int(compareMode);
    fields.RefList(listB);
    fields.RefList(listA);
    if (fields.Has(6))
        fields.RefList(elseTargets);
    qxTrigger::Transfer(fields);
}

// qxFinish: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxFinish.h"

#include "script/qxDumpFields.h"

void qxFinish::Transfer(qxDumpFields& fields)
{
    fields.Int(lapCount);
    fields.RefList(alternateTargets);
    fields.RefList(targetTriggers);
    fields.RefList(subjectTriggers);
    if (fields.Has(34))
    {
        fields.String(bonusModel);
        fields.Int(bonusTextKey);
    }
    else
    {
        // Races of older files all showed this model.
        bonusModel = u"Models\\Bonus.QXM";
    }
    qxTrigger::Transfer(fields);
}

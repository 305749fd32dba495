// qxTriggerTarget: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxTriggerTarget.h"

#include "script/qxDumpFields.h"

void qxTriggerTarget::Transfer(qxDumpFields& fields)
{
    fields.Vector3(position);
    if (fields.Has(15))
        fields.Quaternion(rotation);
    fields.Ref(anchorTrigger);
    qxTrigger::Transfer(fields);
}

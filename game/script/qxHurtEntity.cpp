// qxHurtEntity: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxHurtEntity.h"

#include "script/qxDumpFields.h"

void qxHurtEntity::Transfer(qxDumpFields& fields)
{
    fields.RefList(victimTriggers);
    fields.Ref(attackerTrigger);
    fields.Int(damageType);
    fields.Float(damage);
    qxTrigger::Transfer(fields);
}

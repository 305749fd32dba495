// qxSpawnBoss: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxSpawnBoss.h"

#include "script/qxDumpFields.h"

void qxSpawnBoss::Transfer(qxDumpFields& fields)
{
    fields.String(bossKind);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    fields.Ref(pathTrigger);
    fields.RefListSince(bossTriggers, 29);
    qxTrigger::Transfer(fields);
}

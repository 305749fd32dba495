// qxSpawner: the spawners' saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxSpawner.h"

#include "script/qxDumpFields.h"

void qxSpawner::Transfer(qxDumpFields& fields)
{
    fields.RefList(zoneTriggers);
    fields.Float(spawnInDistance);
    fields.Float(spawnOutDistance);
    fields.Float(removeDistance);
    fields.Int(count);
    fields.Int(type);
    fields.Byte(fullStart);
    fields.Byte(instantEmpty);
    qxTrigger::Transfer(fields);
}

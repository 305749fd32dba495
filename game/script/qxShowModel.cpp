// qxShowModel: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxShowModel.h"

#include "script/qxDumpFields.h"

void qxShowModel::Transfer(qxDumpFields& fields)
{
    fields.String(modelName);
    fields.Byte(collision);
    fields.RefListSince(subjectTriggers, 16);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    qxTrigger::Transfer(fields);
}

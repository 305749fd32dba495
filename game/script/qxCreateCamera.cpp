// qxCreateCamera: its saved fields, in file order, ahead of the qxTrigger part.
#include "script/qxCreateCamera.h"

#include "script/qxDumpFields.h"

void qxCreateCamera::Transfer(qxDumpFields& fields)
{
    fields.Ref(lookAtTrigger);
    fields.Int(cameraMode);
    fields.Vector3(posA);
    fields.Quaternion(rotA);
    fields.Float(fovA);
    fields.Vector3(posB);
    fields.Quaternion(rotB);
    fields.Float(fovB);
    fields.Float(posBlend);
    fields.Float(rotBlend);
    fields.Float(fovBlend);
    fields.Int(smoothStartPos);
    fields.Int(smoothStartRot);
    fields.Int(smoothStartFov);
    if (fields.Has(35))
    {
        fields.Int(smoothEndPos);
        fields.Int(smoothEndRot);
        fields.Int(smoothEndFov);
    }
    else
    {
        // Older files had one set of flags for both ends of a blend.
        smoothEndPos = smoothStartPos;
        smoothEndRot = smoothStartRot;
        smoothEndFov = smoothStartFov;
    }
    qxTrigger::Transfer(fields);
}

// qxTriggerTarget: its saved fields, in file order, ahead of the qxTrigger part; its pose, alone or anchored,
// and its figure in the editor's game view.
#include "script/machinery/qxTriggerTarget.h"
#include "script/machinery/qxScriptServices.h"

#include "base/qxColor.h"
#include "base/qxMatrix.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "core/qxVideoDevice.h"
#include "effects/qxTargetMessage.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxFiringChain.h"
#include "script/machinery/qxScriptMessages.h"
#include "world/qxWorld.h"

namespace
{
// The editor's figure: a post and a pointer of this length, in world units.
constexpr float kFigureLength = 10.0f;
} // namespace

void qxTriggerTarget::Transfer(qxDumpFields& fields)
{
    fields.Vector3(position);
    if (fields.Has(15))
        fields.Quaternion(rotation);
    fields.Ref(anchorTrigger);
    qxTrigger::Transfer(fields);
}

qxTriggerTarget::qxTriggerTarget(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
    QX_ON_MESSAGE(OnTriggerPose);
    QX_REGISTER_MESSAGE(qxTriggerRender::kMessageId, OnRender);
    QX_ON_MESSAGE(OnOrientation);
    QX_ON_MESSAGE(OnTargetMessage);
}

void qxTriggerTarget::Anchor(const qxVector3& anchorPosition, const qxQuaternion& anchorRotation, const qxVector3& own,
                             const qxQuaternion& ownRotation, qxVector3& worldPosition, qxQuaternion& worldRotation)
{
    worldPosition = anchorPosition + own.TransformPoint(anchorRotation.ToMatrix());
    worldRotation = ownRotation * anchorRotation;
}

qxOrientation qxTriggerTarget::GetWorldPose() const
{
    qxOrientation pose;
    pose.position = position;
    pose.rotation = rotation;
    qxEntityManager* const manager = GetManager();
    if (anchorTrigger == 0 || manager == nullptr)
        return pose;
    // An anchor that is this target again, or is anchored back to it, would be asked without end.
    const qxFiringLink link(GetServices(), manager, GetHandle());
    qxOrientation anchor;
    if (link.Passes() && manager->SendOrientation(anchorTrigger, &anchor, 0) != 0)
        Anchor(anchor.position, anchor.rotation, position, rotation, pose.position, pose.rotation);
    return pose;
}

void qxTriggerTarget::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    if (IsEnabled())
        FireFrom(TriggerSender(message));
}

void qxTriggerTarget::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    query.handles.push_back(GetHandle());
}

void qxTriggerTarget::OnTriggerPose(qxTriggerOrientation& pose, const qxMessageContext&)
{
    pose.position = position;
    pose.rotation = rotation;
}

void qxTriggerTarget::OnOrientation(qxOrientation& pose, const qxMessageContext&)
{
    pose = GetWorldPose();
}

void qxTriggerTarget::OnTargetMessage(qxTargetMessage& target, const qxMessageContext&)
{
    qxEntityManager* const manager = GetManager();
    bool anchored = false;
    if (anchorTrigger != 0)
    {
        // An anchor that is this target again, or is anchored back to it, would be asked without end.
        const qxFiringLink link(GetServices(), manager, GetHandle());
        anchored = link.Passes() && SendTargetMessage(manager, anchorTrigger, target, 0) != 0;
    }
    if (anchored)
    {
        // The anchor filled its own pose in: this target stands in its frame.
        qxQuaternion unused;
        Anchor(target.position, target.orientation, position, rotation, target.position, unused);
    }
    else
    {
        target.position = position;
    }
    target.geometry = nullptr;
    target.health = 1.0f;
    target.maxHealth = 0.0f;
    target.priority = 1.0f;
}

void qxTriggerTarget::OnRender()
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    qxVector3 p = position;
    qxEntityManager* const manager = GetManager();
    qxTriggerOrientation anchor;
    qxMessageReceiver* const anchorObject =
        anchorTrigger != 0 && manager != nullptr ? manager->FindObjectByHandle(anchorTrigger) : nullptr;
    if (anchorObject != nullptr &&
        anchorObject->Handle(qxTriggerOrientation::kMessageId, &anchor, sizeof(anchor), 0) != 0)
    {
        qxQuaternion unused;
        Anchor(anchor.position, anchor.rotation, position, rotation, p, unused);
    }
    const qxMatrix axes = rotation.ToMatrix();
    const qxVector3 forward(axes.m[2][0], axes.m[2][1], axes.m[2][2]);
    const qxColor white(1.0f, 1.0f, 1.0f, 1.0f);
    qxVideoDevice& device = stage->city->GetDevice();
    device.DrawLine(p, p + qxVector3(0.0f, kFigureLength, 0.0f), white);
    device.DrawLine(p, p + forward * kFigureLength, white);
}

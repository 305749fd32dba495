// qxVolumeTrigger: its message table and saved form; making the detectors and passing their reports on.
#include "script/actions/qxVolumeTrigger.h"

#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "render/qxMeshInstance.h"
#include "script/actions/qxEntityDetector.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxTrigger.h"
#include "world/qxWorld.h"

#include <cmath>

// Turns a trigger message into entity detectors and passes their reports on. Trigger works out who
// is watched and where the spheres go; AddDetector then makes a detector for each place, hands it
// to the scene and keeps only its handle. Reports come back through the owner handle, and OnEnter
// and OnLeave forward them to separate target lists. OnGetTarget answers from the same handle
// list, after dropping the entries that are gone.
qxVolumeTrigger::qxVolumeTrigger(qxScriptServices* services) : qxScriptObject(services)
{
    QX_REGISTER_MESSAGE(qxTriggerDestroy::kMessageId, OnDestroy);
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
    QX_ON_MESSAGE(OnTriggerPose);
    QX_ON_MESSAGE(OnRender);
    QX_REGISTER_MESSAGE(qxVolumeReport::kEnterId, OnEnter);
    QX_REGISTER_MESSAGE(qxVolumeReport::kLeaveId, OnLeave);
}

void qxVolumeTrigger::Transfer(qxDumpFields& fields)
{
    // The order of these calls is the file layout for reading and writing alike, so moving one
    // makes existing files read wrongly.
    fields.Int(volumeType);
    fields.Vector3(position);
    fields.Float(radius);
    // NaN and the infinities fail isfinite, negatives fail the comparison: -2 becomes 0, while 0
    // and 10 stay.
    if (fields.IsReading() && !(std::isfinite(radius) && radius >= 0.0f))
    {
        // The physics library aborts the program on such a sphere.
        LogPrint("qxVolumeTrigger: radius %f read as 0", radius);
        radius = 0.0f;
    }
    fields.Byte(autoDestroy);
    TransferNodeRect(fields, nodeRect);
    fields.RefList(enterTargets);
    fields.RefList(leaveTargets);
    fields.RefList(watchedTriggers);
    fields.RefList(anchorTriggers);
}

void qxVolumeTrigger::Trigger(int32_t sender)
{
    qxEntityManager* const manager = GetManager();
    if (!IsEnabled() || manager == nullptr)
        return;
    // With watched triggers set, the sender plays no part in choosing the subjects. The list is
    // collected once and shared by all the detectors added below.
    const std::vector<int32_t> subjects =
        CollectReportedTargets(*manager, watchedTriggers.empty() ? std::vector{sender} : watchedTriggers);
    if (anchorTriggers.empty())
    {
        AddDetector(0, subjects);
        return;
    }
    for (const int32_t handle : anchorTriggers)
    {
        // A fresh query for each entry, because handlers may append to it: a reused one would
        // still hold the previous entry's carrier. An entry reporting 4 and 5 gets its sphere on
        // 5, and one reporting nothing gets none.
        qxGetTriggerTarget carriers;
        manager->SendGetTriggerTarget(handle, &carriers, 0);
        // An entry that reports several entities carries one sphere, on the last of them.
        if (!carriers.handles.empty())
            AddDetector(carriers.handles.back(), subjects);
    }
}

// Relies on Trigger having checked that the manager exists. Without a stage the detector is still
// made, with a null physics world.
void qxVolumeTrigger::AddDetector(int32_t anchor, const std::vector<int32_t>& subjects)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxPhysicsWorld* const physics = stage != nullptr ? &stage->city->GetPhysicsWorld() : nullptr;
    auto detector = std::make_unique<qxEntityDetector>(physics, anchor, position, radius, autoDestroy != 0, subjects);
    detector->owner = GetHandle();
    // The scene owns it from here: it ends itself when its anchor goes, or with the scene.
    qxEntityDetector* const added = GetManager()->Add(std::move(detector));
    // A handle rather than a pointer is kept, since the detector can end before this volume does.
    // A failed add leaves a 0, which OnGetTarget removes.
    detectors.push_back(added != nullptr ? added->GetHandle() : 0);
}

void qxVolumeTrigger::OnDestroy(const qxMessageContext&)
{
    // The detectors stay: their reports then find no owner and are dropped.
    Destroy();
}

void qxVolumeTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxVolumeTrigger::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    qxEntityManager* const manager = GetManager();
    // Ended detectors are swept out only here, when someone asks: {0, 12, 15} with 12 gone becomes
    // {15}. Without a manager the list empties.
    std::erase_if(detectors, [manager](int32_t handle) {
        return handle == 0 || manager == nullptr || manager->FindObjectByHandle(handle) == nullptr;
    });
    query.handles = detectors;
}

void qxVolumeTrigger::OnTriggerPose(qxTriggerOrientation& pose, const qxMessageContext&)
{
    pose.position = position;
}

void qxVolumeTrigger::OnRender(const qxTriggerRender& render, const qxMessageContext&)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxMeshInstance* const sphere = stage != nullptr ? stage->session->GetUnitSphereMesh() : nullptr;
    if (sphere == nullptr)
        return;
    const int32_t pass = render.pass;
    // Scaled, then placed: the sphere is round, so a carrier's turn does not show.
    const auto draw = [&](const qxVector3& centre) {
        qxMatrix placement;
        placement.Scale({radius, radius, radius});
        placement.Translate(centre);
        sphere->Render(placement, pass, 0);
    };
    if (anchorTriggers.empty())
    {
        draw(position);
        return;
    }
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    for (const int32_t handle : anchorTriggers)
    {
        // Made anew for each carrier, since one may fill in the position alone, as OnTriggerPose
        // does, and must not inherit the last one's rotation.
        qxTriggerOrientation pose;
        qxMessageReceiver* const carrier = handle != 0 ? manager->FindObjectByHandle(handle) : nullptr;
        // The offset is turned by the carrier's rotation before its position is added: an unturned
        // carrier at (10, 0, 0) with offset (0, 2, 0) puts the centre at (10, 2, 0). A carrier
        // that answers 0 is skipped.
        if (carrier != nullptr && carrier->Handle(qxTriggerOrientation::kMessageId, &pose, sizeof(pose), 0) != 0)
            draw(pose.position + position.TransformPoint(pose.rotation.ToMatrix()));
    }
}

void qxVolumeTrigger::OnEnter(qxVolumeReport& report, const qxMessageContext&)
{
    ForwardInChain(enterTargets, qxVolumeReport::kEnterId, &report, static_cast<int32_t>(sizeof report));
}

void qxVolumeTrigger::OnLeave(qxVolumeReport& report, const qxMessageContext&)
{
    ForwardInChain(leaveTargets, qxVolumeReport::kLeaveId, &report, static_cast<int32_t>(sizeof report));
}

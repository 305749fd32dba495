// qxCreatePed: its saved fields, in file order, ahead of the qxTrigger part; making the pedestrian on every
// machine, reporting it and drawing the type in the editor.
#include "script/actions/qxCreatePed.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "base/qxPathResolver.h"
#include "characters/qxPedType.h"
#include "characters/qxPersonPlace.h"
#include "characters/qxScriptPed.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "render/qxAnimation.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxScriptSpawn.h"
#include "world/qxWorld.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>

namespace
{
// What the action's line about a full place is counted by among its repeatable lines (qxScriptObject::RepeatsOf).
constexpr const char* kCreatePedPlaceRepeats = "qxCreatePed: no free place";
} // namespace

// Gives null both for an empty name and for a refused one, so a null result means the pedestrian
// goes without an animation of its own. A type "Guard" with the animation "Wave.x" is loaded from
// Pedestrians\Guard\Wave.x.
std::shared_ptr<const qxAnimation> LoadPedAnimation(const qxString& typeName, const qxString& animationName)
{
    if (animationName.IsEmpty())
        return nullptr;
    // The name becomes part of a file path, so it is checked before the path is formed.
    if (!IsInsideGameFolder(animationName))
    {
        LogPrint("qxCreatePed: the animation \"%s\" is not a file of the pedestrian's folder", animationName);
        return nullptr;
    }
    return std::make_shared<const qxAnimation>(FormatString("Pedestrians\\%s\\%s", typeName, animationName), true);
}

// Pedestrians are made in the stage's scene, so that scene is searched first; the action's own
// manager serves only when there is no stage.
qxEntityManager* PedScene(const qxScriptStage* stage, qxEntityManager* own)
{
    return stage != nullptr ? stage->scene : own;
}

// The answer is read as soon as the message returns. A trigger reporting 12 and then 15 gives 15;
// one reporting nothing gives 0.
int32_t LastReportedEntity(qxEntityManager& manager, int32_t trigger)
{
    qxGetTriggerTarget reported;
    manager.SendGetTriggerTarget(trigger, &reported, 0);
    return reported.handles.empty() ? 0 : reported.handles.back();
}

// The order of these calls is the file layout, with the qxTrigger part last; moving one would
// misread existing files.
void qxCreatePed::Transfer(qxDumpFields& fields)
{
    fields.String(pedType);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    fields.Int(mode);
    fields.String(animationName);
    fields.Float(health);
    fields.Float(maxHealth);
    fields.Ref(targetTrigger);
    // Files too old to hold a priority leave the member as it was.
    if (fields.Has(12))
        fields.Float(priority);
    qxTrigger::Transfer(fields);
}

qxCreatePed::qxCreatePed(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnCreateMessage);
    QX_ON_MESSAGE(OnGetTarget);
    QX_ON_MESSAGE(OnOrientation);
    QX_ON_MESSAGE(OnRender);
}

qxCreatePed::~qxCreatePed() = default;

// Runs on the firing machine and, through OnCreateMessage, on each peer told of the creation.
// Every check that fails returns before the handle is recorded.
void qxCreatePed::CreatePed(int32_t handle)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    qxEntityManager& scene = *stage->scene;
    // The handle is the host's: a client's own range (negative), 0 and a handle in use would make a second
    // object answer for it.
    if (handle <= 0 || scene.FindObjectByHandle(handle) != nullptr)
    {
        LogRepeatable(0, "qxCreatePed: the pedestrian handle %d is refused", handle);
        return;
    }
    qxPedType* const type = FindPedType(stage->globals->pedTypes, pedType);
    if (type == nullptr || !MayCreate(*stage, qxCreationLimits::Kind::Person, "qxCreatePed",
                                      qxCreationLimits::Asker::Mission, &RepeatsOf(qxCreationLimits::kRepeatsKey)))
        return;
    // Loaded for the first pedestrian that needs it and then shared by the later ones of this
    // action.
    if (animation == nullptr)
        animation = LoadPedAnimation(type->name, animationName);
    // A person asked for where others stand is made beside them.
    qxVector3 feet;
    // The place found is written to feet, which can differ from the saved position; the pedestrian
    // is placed at feet.
    if (!FindStagePersonPlace(*stage, PersonFootprint(type, position), "qxCreatePed", feet,
                              &RepeatsOf(kCreatePedPlaceRepeats)))
        return;
    auto made = std::make_unique<qxScriptPed>(stage->makers->PedServices(), type, stage->pedWeapons);
    made->AdoptAnimation(animation);
    // The target is resolved on each machine at the moment of creation, as the last entity the
    // trigger reports there.
    const int32_t target = GetManager() != nullptr ? LastReportedEntity(*GetManager(), targetTrigger) : 0;
    // The scene owns the pedestrian from here: it ends itself on the game reset, or when this action goes.
    qxScriptPed* const ped = qxScriptPed::Place(std::move(made), feet, rotation, handle);
    if (ped == nullptr)
        return;
    ped->priority = priority;
    qxPedScript command;
    command.setBehaviour = 1;
    command.behaviour = mode;
    command.loop = 1;
    command.animation = animation.get();
    command.setHealth = 1;
    command.health = health;
    command.setMaxHealth = 1;
    command.maxHealth = maxHealth;
    command.target = target;
    ped->Handle(qxPedScript::kMessageId, &command, static_cast<int32_t>(sizeof command), 0);
    // Reached only after the pedestrian was placed, so a failed creation leaves no handle in the
    // list.
    createdPeds.push_back(handle);
}

// A disabled action, or a machine that may not create, stops without firing the targets; reaching
// the person limit still fires them.
void qxCreatePed::OnTrigger(const qxTriggerMessage* trigger, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    const Creation creation = CreationOnFiring();
    if (creation == Creation::kNone)
        return;
    // Past the limit nothing is made here or on the peers; the mission goes on to the action's targets.
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    // Asked before a handle is allocated or a message sent. CreatePed asks again because a peer's
    // creation does not pass through here.
    if (stage != nullptr && !MayCreate(*stage, qxCreationLimits::Kind::Person, "qxCreatePed",
                                       qxCreationLimits::Asker::Mission, &RepeatsOf(qxCreationLimits::kRepeatsKey)))
    {
        Fire();
        return;
    }
    // The handle is chosen once, here, so that every machine registers the pedestrian under the
    // same number.
    const qxCreatePedMessage message(TriggerSender(trigger), scene->AllocateHandle());
    CreatePed(message.handle);
    // Addressed to this action's handle and sent before the targets fire. It does not depend on
    // the result of the local creation: each peer makes its own checks.
    if (creation == Creation::kHereAndPeers)
        GetNetwork()->SendToPeers(GetHandle(), qxCreatePedMessage::kMessageId, &message, qxCreatePedMessage::kWireSize);
    Fire();
}

// Only creates: a peer does not fire the targets from here.
void qxCreatePed::OnCreateMessage(const qxCreatePedMessage& message, const qxMessageContext&)
{
    CreatePed(message.handle);
}

// Drops the handles of vanished pedestrians first, then replaces the query's list. With 31, 32 and
// 33 made and 32 gone, the answer is 31, 33.
void qxCreatePed::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    qxEntityManager* const scene = PedScene(GetScriptStage(GetServices()), GetManager());
    std::erase_if(createdPeds,
                  [scene](int32_t handle) { return scene == nullptr || scene->FindObjectByHandle(handle) == nullptr; });
    query.handles = createdPeds;
}

// Reports the saved pose, not the place a pedestrian was given or has walked to.
void qxCreatePed::OnOrientation(qxTriggerOrientation& pose, const qxMessageContext&)
{
    pose.position = position;
    pose.rotation = rotation;
}

void qxCreatePed::OnRender(const qxTriggerRender& render, const qxMessageContext&)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    const qxPedTypeTable& types = stage->globals->pedTypes;
    // The remembered type may have left the table since the last drawing, so its pointer is only
    // compared here, not followed, until it is known to be listed.
    const bool listed = std::find(types.begin(), types.end(), m_previewType) != types.end();
    if (!listed || m_previewName != pedType)
    {
        m_previewType = FindPedType(types, pedType);
        m_previewName = pedType;
    }
    if (m_previewType == nullptr)
        return;
    qxMatrix placement = rotation.ToMatrix();
    placement.Translate(position);
    m_previewType->RenderPreview(placement, render.pass);
}

// Looks each handle up again, since pedestrians may have ended on their own since the list was
// last pruned.
void qxCreatePed::OnDestroy()
{
    if (qxEntityManager* const scene = PedScene(GetScriptStage(GetServices()), GetManager()))
    {
        for (const int32_t handle : createdPeds)
        {
            if (auto* const ped = scene->Find<qxScriptPed>(handle))
                ped->Destroy();
        }
    }
    qxTrigger::OnDestroy();
}

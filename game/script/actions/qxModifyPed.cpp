// qxModifyPed: its saved fields, in file order, ahead of the qxTrigger part; changing the pedestrians.
#include "script/actions/qxModifyPed.h"

#include "characters/qxPedType.h"
#include "characters/qxScriptPed.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "render/qxAnimation.h"
#include "script/actions/qxCreatePed.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"

#include <algorithm>

// Turns one firing into a qxPedScript command for every live scripted pedestrian that other
// triggers report. OnTrigger gathers handles through Collect, gets the animation for each
// pedestrian's type from AnimationFor, sends the command and notes the handle in modifiedPeds,
// which OnGetTarget later gives as its answer. Triggers are looked up in the action's own manager
// but pedestrians in the scene PedScene returns, so the two managers must not be swapped.
void qxModifyPed::Transfer(qxDumpFields& fields)
{
    fields.Byte(setMode);
    fields.Int(mode);
    fields.Byte(setAnimation);
    fields.String(animationName);
    fields.Byte(setHealth);
    fields.Float(health);
    fields.Byte(setMaxHealth);
    fields.Float(maxHealth);
    fields.Ref(targetTrigger);
    fields.RefList(pedTriggers);
    // When this test fails the pair is not transferred: a fresh object keeps setPriority 0, and
    // OnTrigger then leaves each pedestrian's priority alone.
    if (fields.Has(12))
    {
        fields.Byte(setPriority);
        fields.Float(priority);
    }
    qxTrigger::Transfer(fields);
}

qxModifyPed::qxModifyPed(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
}

qxModifyPed::~qxModifyPed() = default;

std::vector<int32_t> qxModifyPed::Collect(qxEntityManager& triggers, qxEntityManager& peds,
                                          const std::vector<int32_t>& asked)
{
    std::vector<int32_t> found;
    for (const int32_t trigger : asked)
    {
        qxGetTriggerTarget reported;
        triggers.SendGetTriggerTarget(trigger, &reported, 0);
        for (const int32_t handle : reported.handles)
        {
            // A trigger may still report an entity that is gone; such handles are dropped here.
            if (peds.FindObjectByHandle(handle) != nullptr)
                found.push_back(handle);
        }
    }
    return found;
}

// The cache key is the type name alone, so animationName counts only at a type's first successful
// load. A failed load is not stored and is tried again for the next pedestrian of that type.
std::shared_ptr<const qxAnimation> qxModifyPed::AnimationFor(const qxString& typeName)
{
    const auto known = std::find_if(m_animations.begin(), m_animations.end(),
                                    [&typeName](const auto& entry) { return entry.first == typeName; });
    if (known != m_animations.end())
        return known->second;
    std::shared_ptr<const qxAnimation> loaded = LoadPedAnimation(typeName, animationName);
    if (loaded != nullptr)
        m_animations.emplace_back(typeName, loaded);
    return loaded;
}

void qxModifyPed::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    qxEntityManager* const pedScene = PedScene(GetScriptStage(GetServices()), scene);
    if (!IsEnabled() || scene == nullptr || pedScene == nullptr)
        return;
    const int32_t sender = TriggerSender(message);
    // The peers hold copies of the same pedestrians under the same handles; they change them too.
    Mirror(sender);
    std::vector<int32_t> peds = Collect(*scene, *pedScene, pedTriggers);
    // The sender is asked not only when pedTriggers is empty, but also when its triggers report
    // nothing that still exists.
    if (peds.empty())
        peds = Collect(*scene, *pedScene, {sender});
    for (const int32_t handle : peds)
    {
        // Only scripted pedestrians take the command; a car or a character reported here is left alone.
        auto* const ped = pedScene->Find<qxScriptPed>(handle);
        if (ped == nullptr || ped->health == 0.0f)
            continue;
        const qxAnimation* animation = nullptr;
        if (ped->GetType() != nullptr)
        {
            std::shared_ptr<const qxAnimation> loaded = AnimationFor(ped->GetType()->name);
            // Taken before the move below empties loaded. It is null when the load failed, and the
            // command then carries no animation.
            animation = loaded.get();
            ped->AdoptAnimation(std::move(loaded));
        }
        if (setPriority != 0)
            ped->priority = priority;
        qxPedScript command;
        command.setBehaviour = setMode;
        command.behaviour = mode;
        command.loop = setAnimation;
        command.animation = animation;
        command.setHealth = setHealth;
        command.health = health;
        command.setMaxHealth = setMaxHealth;
        command.maxHealth = maxHealth;
        command.target = LastReportedEntity(*scene, targetTrigger);
        ped->Handle(qxPedScript::kMessageId, &command, static_cast<int32_t>(sizeof command), 0);
        modifiedPeds.push_back(handle);
    }
    // The targets fire even when no pedestrian was changed, so the mission goes on.
    Fire();
}

void qxModifyPed::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    qxEntityManager* const scene = PedScene(GetScriptStage(GetServices()), GetManager());
    // Handles are pruned only when someone asks; without a scene none can be checked and the list
    // empties.
    std::erase_if(modifiedPeds,
                  [scene](int32_t handle) { return scene == nullptr || scene->FindObjectByHandle(handle) == nullptr; });
    query.handles = modifiedPeds;
}

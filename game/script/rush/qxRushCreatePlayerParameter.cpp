// qxRushCreatePlayerParameter: writing the player's choices into the slot's create-car actions.
#include "script/rush/qxRushCreatePlayerParameter.h"

#include "core/qxEntityManager.h"
#include "script/actions/qxCreateCar.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxTrigger.h"

#include <memory>

// Carries one player's choices from the front end to the create-car actions of a slot.
// AddToSession creates the parameter in the scene and lists its handle, the slot later finds it
// through that list and calls Apply or ApplyCar with its targets, and ClearSession removes the
// listed objects. The handle is listed only after the scene has accepted the object, so a refusal
// leaves no entry behind.
qxRushCreatePlayerParameter* qxRushCreatePlayerParameter::AddToSession(const qxScriptStage& stage,
                                                                       qxScriptNetwork* network, const qxString& name)
{
    auto parameter = std::make_unique<qxRushCreatePlayerParameter>();
    parameter->name = name;
    parameter->m_network = network;
    qxRushCreatePlayerParameter* const added = stage.scene->Add(std::move(parameter));
    if (added == nullptr)
        return nullptr;
    stage.session->GetPlayerRecords().push_back(added->GetHandle());
    return added;
}

void qxRushCreatePlayerParameter::ClearSession(const qxScriptStage& stage)
{
    // A reference to the session's own list, so emptying it here is what other readers see before
    // the first object is destroyed.
    std::vector<int32_t>& records = stage.session->GetPlayerRecords();
    // Taken out first: destroying one may run code that reads the list.
    const std::vector<int32_t> handles = std::move(records);
    records.clear();
    for (const int32_t handle : handles)
        stage.scene->DestroyByHandle(handle);
}

void qxRushCreatePlayerParameter::Apply(const std::vector<int32_t>& targets)
{
    ApplyCar(targets, true);
}

void qxRushCreatePlayerParameter::ApplyCar(const std::vector<int32_t>& targets, bool withCar)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    for (const int32_t handle : targets)
    {
        // Only the plain create-car action: any other class under the handle is left alone.
        auto* const action = manager->Find<qxCreateCar>(handle);
        // Find alone could also return a class derived from qxCreateCar; comparing the type id
        // excludes those.
        if (action == nullptr || action->GetTypeId() != qxCreateCar::kTypeId)
            continue;
        action->lights = 1;
        action->allowSpot = 1;
        action->automaticGearbox = carFlag;
        action->noLock = aiControlled;
        if (withCar)
        {
            action->carType = carType;
            action->colour = colour;
        }
    }
    // Fired only after the loop, so that the actions already hold their settings when they run.
    FireTargets(manager, m_network, GetHandle(), targets, false);
}

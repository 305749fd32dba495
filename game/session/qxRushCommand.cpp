// "PCPATH": the Rush started from the console.
#include "session/qxRushCommand.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "core/qxEntityManager.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/rush/qxRushCreatePlayer.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "script/rush/qxRushStart.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarTypeTable.h"

#include <vector>

void qxRushCommand::Execute(const qxString& argument)
{
    const qxString path = ScriptFileOfName(argument);
    if (path.Length() == 0)
    {
        LogPrint("PCPATH: \"%s\" is not a script name", argument.Trim());
        return;
    }
    qxGameWorld& world = m_game.GetGameWorld();
    const qxCarTypeTable* const types = world.GetCarTypes();
    const qxCarType* const firstType = types != nullptr ? types->GetType(0) : nullptr;
    const qxScriptStage stage = world.GetScriptStage();
    qxRushCreatePlayerParameter::ClearSession(stage);
    for (int32_t number = 1; number <= 4; ++number)
    {
        qxRushCreatePlayerParameter* const parameter =
            qxRushCreatePlayerParameter::AddToSession(stage, world.GetNetwork(), FormatString("Player %d", number));
        if (parameter == nullptr)
            continue;
        parameter->driverName = FormatString("AI %d", number);
        parameter->carType = firstType != nullptr ? firstType->name : qxString();
        parameter->aiControlled = 1;
    }
    m_game.LoadScript(path);
    // The slots first, in the scene's order, then the starts; held by handle, since a chain may end any of them.
    qxEntityManager& scene = world.GetEntityManager();
    std::vector<qxMessageReceiver*> found;
    scene.CollectHandlers(found, qxTriggerMessage::kMessageId);
    std::vector<int32_t> slots;
    std::vector<int32_t> starts;
    for (qxMessageReceiver* const object : found)
    {
        if (dynamic_cast<qxRushCreatePlayer*>(object) != nullptr)
            slots.push_back(object->GetHandle());
        else if (dynamic_cast<qxRushStart*>(object) != nullptr)
            starts.push_back(object->GetHandle());
    }
    scene.HoldDeletes();
    for (const int32_t handle : slots)
    {
        if (auto* const slot = scene.Find<qxRushCreatePlayer>(handle))
            slot->Trigger();
    }
    for (const int32_t handle : starts)
    {
        if (auto* const start = scene.Find<qxRushStart>(handle))
            start->Start();
    }
    scene.ReleaseDeletes();
}

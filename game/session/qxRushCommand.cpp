// "PCPATH": the Rush started from the console, and the players of the console's games.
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
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"

#include <vector>

namespace
{
// The players' handles count from here, as the select screen's do; the game world's own objects and every mission's
// count from 1000 up.
constexpr int32_t kConsolePlayerFirstHandle = 3;
} // namespace

bool MakeConsolePlayers(qxGameWorld& world, qxConsolePlayers players)
{
    if (world.GetClient() != nullptr || world.GetServer() != nullptr)
        return false;
    const qxCarTypeTable* const types = world.GetCarTypes();
    const qxCarType* const firstType = types != nullptr ? types->GetType(0) : nullptr;
    const qxScriptStage stage = world.GetScriptStage();
    qxRushCreatePlayerParameter::ClearSession(stage);
    qxEntityManager& scene = world.GetEntityManager();
    const int32_t next = scene.GetNextHandle();
    scene.SetNextHandle(kConsolePlayerFirstHandle);
    for (int32_t number = 1; number <= 4; ++number)
    {
        while (scene.FindObjectByHandle(scene.GetNextHandle()) != nullptr)
            scene.SetNextHandle(scene.GetNextHandle() + 1);
        qxRushCreatePlayerParameter* const parameter =
            qxRushCreatePlayerParameter::AddToSession(stage, world.GetNetwork(), FormatString("Player %d", number));
        if (parameter == nullptr)
            continue;
        const bool computers = players == qxConsolePlayers::Computers;
        parameter->driverName = computers ? FormatString("AI %d", number) : qxString(u"Oskel");
        parameter->carType = firstType != nullptr ? firstType->name : qxString();
        parameter->aiControlled = computers || number > 1 ? 1 : 0;
    }
    scene.SetNextHandle(next);
    return true;
}

void qxRushCommand::Execute(const qxString& argument)
{
    const qxString path = ScriptFileOfName(argument);
    if (path.Length() == 0)
    {
        LogPrint("PCPATH: \"%s\" is not a script name", argument.Trim());
        return;
    }
    qxGameWorld& world = m_game.GetGameWorld();
    MakeConsolePlayers(world, qxConsolePlayers::Computers);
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
    if (slots.empty())
        LogPrint("PCPATH: %s has no Rush player slots; nobody races", path);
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
    // Nobody of this machine drives: the camera follows the first racer instead of staying where the last game left it.
    qxEntityCamera* const camera = world.GetCamera();
    for (const int32_t handle : slots)
    {
        const auto* const slot = scene.Find<qxRushCreatePlayer>(handle);
        if (camera == nullptr || slot == nullptr || scene.Find<qxCar>(slot->playerCar) == nullptr)
            continue;
        camera->target = slot->playerCar;
        if (camera->view != kCamModeFree)
            camera->view = 0;
        camera->SnapToTarget();
        break;
    }
}

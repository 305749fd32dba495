// The scripted game: loading and starting mission scripts, the LOADSCRIPT and weapon commands and the respawn on
// the road.
#include "session/qxScriptGame.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "characters/qxDriver.h"
#include "core/qxEntityManager.h"
#include "effects/qxGameMessages.h"
#include "script/machinery/qxScriptLoader.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeLoad.h"
#include "session/qxGameCommands.h"
#include "session/qxGameWorld.h"
#include "session/qxRushCommand.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRock.h"
#include "vehicles/qxCarRocket.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxCarWeaponPools.h"

#include <algorithm>

qxString ScriptShortName(const qxString& path)
{
    const int32_t slash = path.FindCharReverse(u'\\');
    const int32_t dot = path.FindCharReverse(u'.');
    if (dot <= slash)
        return {};
    return path.Substring({slash + 1, dot - slash - 1});
}

qxScriptGame::qxScriptGame(qxGameWorld& world, qxScriptServices& scripts, const qxString& scriptPath)
    : qxGame(world), m_scripts(scripts)
{
    m_scriptName = scriptPath;
    m_scriptPath = scriptPath;
    AddWeaponCommands();
    if (m_world.HasTestSwitch())
    {
        m_loadScript = std::make_unique<LoadScriptCommand>(*this);
        if (!m_world.AddCommand(m_loadScript.get()))
            m_loadScript.reset();
        m_rushCommand = std::make_unique<qxRushCommand>(*this);
        if (!m_world.AddCommand(m_rushCommand.get()))
            m_rushCommand.reset();
    }
}

qxScriptGame::~qxScriptGame()
{
    for (const std::unique_ptr<qxFunctionCommand>& command : m_weaponCommands)
        m_world.RemoveCommand(command.get());
    if (m_loadScript != nullptr)
        m_world.RemoveCommand(m_loadScript.get());
    if (m_rushCommand != nullptr)
        m_world.RemoveCommand(m_rushCommand.get());
}

void qxScriptGame::AddWeaponCommands()
{
    struct Weapon
    {
        const char16_t* name;
        int32_t typeId;
    };
    static constexpr Weapon kWeapons[] = {{u"AIRSTRIKE", qxCarAirStrike::kTypeId}, {u"MISSILE", qxCarMissile::kTypeId},
                                          {u"ROCKET", qxCarRocket::kTypeId},       {u"MINE", qxCarMine::kTypeId},
                                          {u"FLAMER", qxCarFlamer::kTypeId},       {u"MINIGUN", qxCarMiniGun::kTypeId}};
    qxGameWorld& world = m_world;
    for (const Weapon& weapon : kWeapons)
    {
        const int32_t typeId = weapon.typeId;
        m_weaponCommands.push_back(std::make_unique<qxFunctionCommand>(weapon.name, [&world, typeId](const qxString&) {
            qxCar* const car = LocalPlayerCar(world);
            if (car == nullptr)
                return;
            if (qxCarWeapon* const given = world.GetCarWeapons().GiveNewHandle(typeId, car, 1))
                given->consoleFlag = 1;
        }));
    }
    // The rock is switched on here at once; the peers hear nothing of it.
    m_weaponCommands.push_back(std::make_unique<qxFunctionCommand>(u"ROCK", [&world](const qxString&) {
        qxCar* const car = LocalPlayerCar(world);
        if (car == nullptr)
            return;
        if (qxCarRock* const rock = GiveCarRockNewHandle(world.GetCarRocks(), car, 1))
            rock->On();
    }));
    for (const std::unique_ptr<qxFunctionCommand>& command : m_weaponCommands)
        m_world.AddCommand(command.get());
}

void qxScriptGame::ClearScript(const qxString& name)
{
    m_scriptName = ScriptShortName(name);
    m_loadedName = name;
    m_scripts.registry.RegisterScriptClasses();
    // A new mission's faults are said again.
    m_scripts.origins.clear();
    m_scripts.firing.ForgetReports();
    m_world.GetCreationLimits().ForgetRefusals();
    // A script loaded (by the editor's Run, the console, ...) is meant to play: the editor's hold ends.
    m_world.HoldMission(false);
    qxEntityManager& scene = m_world.GetEntityManager();
    qxGameReset reset(1);
    scene.Broadcast(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    qxTriggerDestroy destroy;
    scene.Broadcast(qxTriggerDestroy::kMessageId, &destroy, static_cast<int32_t>(sizeof destroy), 0);
}

void qxScriptGame::LoadScript(const qxString& path)
{
    ClearScript(path);
    if (!FileExists(path))
    {
        LogPrint("%s: there is no such mission script", path);
        return;
    }
    qxSerializeLoad reader(&m_world.GetEntityManager(), &m_scripts);
    m_scripts.registry.PrimeReader(reader);
    m_roots.clear();
    reader.ReadDump(path, m_roots, true);
}

void qxScriptGame::LoadScript(const qxString& name, qxStream& stream)
{
    ClearScript(name);
    qxSerializeLoad reader(&m_world.GetEntityManager(), &m_scripts);
    m_scripts.registry.PrimeReader(reader);
    m_roots.clear();
    reader.ReadDump(stream, m_roots, true);
}

void qxScriptGame::Begin()
{
    qxGame::Begin();
    if (qxCarTypeTable* const types = m_world.GetCarTypes())
        types->LoadCarTypes(false);
    Restart();
}

void qxScriptGame::Restart()
{
    // The name field holds the short name after the first load; the path is what can be loaded again.
    LoadScript(m_scriptPath);
}

void qxScriptGame::Start()
{
    qxEntityManager& scene = m_world.GetEntityManager();
    const bool client = m_world.IsNetworkClient();
    if (!client)
    {
        // A root's chain may load another script, which replaces the roots: the ones of this start are walked.
        const std::vector<int32_t> roots = m_roots;
        {
            const qxScriptStarting starting(m_scripts, m_loadedName);
            for (const int32_t root : roots)
                StartScriptRoot(scene, root);
        }
        qxTriggerPreCache preCache;
        scene.Broadcast(qxTriggerPreCache::kMessageId, &preCache, static_cast<int32_t>(sizeof preCache), 0);
    }
    // A client's own handles count up from 0x80000000; a reload never moves the count back onto handles
    // that objects of this client still hold.
    if (client && scene.GetNextHandle() >= 0)
        scene.SetNextHandle(kClientFirstHandle);
}

int32_t FindRespawnNode(const qxWorldGlobals& globals, const qxVector3& point)
{
    const int32_t node = globals.roadGraphB.FindNearestNode(point, false);
    return globals.roadGraphA.IsIndex(node) ? node : -1;
}

void qxScriptGame::RespawnPlayerCar(qxCar& car)
{
    qxDriver* const driver = car.GetDriver();
    if (driver == nullptr)
        return;
    const qxWorldGlobals& globals = m_world.GetGlobals();
    const int32_t node = FindRespawnNode(globals, car.GetPosition());
    if (node >= 0)
        driver->PlaceCar(globals.roadGraphA[node].position, {0.0f, 0.0f, 0.0f, 1.0f});
}

void qxScriptGame::LoadScriptCommand::Execute(const qxString& argument)
{
    const qxString path = ScriptFileOfName(argument);
    if (path.Length() == 0)
    {
        LogPrint("LOADSCRIPT: \"%s\" is not a script name", argument.Trim());
        return;
    }
    // Played by the test start's players, whatever a "PCPATH" before left: a Rush's first slot is this machine's.
    MakeConsolePlayers(m_game.GetGameWorld(), qxConsolePlayers::TestStart);
    m_game.LoadScript(path);
    m_game.Start();
}

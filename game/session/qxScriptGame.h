// qxScriptGame: the game session that plays a mission script. Loading a script resets every entity, lets the
// previous script's objects delete themselves and reads the dump into the scene; starting fires the script's
// root objects. While it lives the console gives the player's car weapons and the rock ("MISSILE", "ROCK", ...);
// with the test switch it also loads and starts scripts by name ("LOADSCRIPT").
#pragma once

#include "core/qxConsoleCommand.h"
#include "script/machinery/qxScriptLoader.h"
#include "session/qxGame.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxFunctionCommand;
class qxRushCommand;
class qxStream;
struct qxScriptServices;
struct qxWorldGlobals;

class qxScriptGame : public qxGame
{
    QX_DECLARE_CLASS(qxScriptGame)
    QX_DECLARE_MESSAGE_MAP(qxScriptGame, qxGame)

  public:
    // The scripts' services must outlive the session.
    qxScriptGame(qxGameWorld& world, qxScriptServices& scripts, const qxString& scriptPath);
    ~qxScriptGame() override;

    // The car types (when not loaded yet), then the script.
    void Begin() override;
    void Start() override;
    // Loads the script again from the path the session was made with.
    void Restart() override;
    // The car's driver puts it on the road: at the node of road graph A that matches graph B's node nearest
    // to the car, facing along z. Nothing without a driver or without such a node.
    void RespawnPlayerCar(qxCar& car) override;

    // The script at the path (a missing file still resets the scene and keeps the old roots).
    void LoadScript(const qxString& path);
    // The same from a stream the caller opened, for a script outside the game folder's sources (the mission
    // editor runs its missions from a private folder); the name gives the script's short name.
    void LoadScript(const qxString& name, qxStream& stream);
    const std::vector<int32_t>& GetRoots() const { return m_roots; }

  private:
    // "AIRSTRIKE", "MISSILE", "ROCKET", "MINE", "FLAMER", "MINIGUN" and "ROCK": the local player's car is given
    // the weapon (marked as given on the console) or the rock.
    void AddWeaponCommands();
    // Every entity reset and the previous script's objects gone, ahead of reading a script.
    void ClearScript(const qxString& name);

    class LoadScriptCommand : public qxConsoleCommand
    {
      public:
        explicit LoadScriptCommand(qxScriptGame& game) : qxConsoleCommand(u"LOADSCRIPT"), m_game(game) {}
        void Execute(const qxString& argument) override;

      private:
        qxScriptGame& m_game;
    };

    qxScriptServices& m_scripts;
    // The path or name of the script loaded last, whose roots Start fires.
    qxString m_loadedName;
    std::vector<int32_t> m_roots;
    std::unique_ptr<LoadScriptCommand> m_loadScript;
    std::unique_ptr<qxRushCommand> m_rushCommand;
    std::vector<std::unique_ptr<qxFunctionCommand>> m_weaponCommands;
};

// Where a car at the point goes back on the road: the index of road graph B's node nearest to it (the exact
// search), which names the same node in graph A; -1 when graph B has no such node or A has no node there.
int32_t FindRespawnNode(const qxWorldGlobals& globals, const qxVector3& point);
// The short name of a script path: what lies between its last backslash and its last dot; empty when no dot
// follows the last backslash.
qxString ScriptShortName(const qxString& path);

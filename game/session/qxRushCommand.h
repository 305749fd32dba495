// "PCPATH name": the developers' Rush without the front end. Four computer racers ("Player 1" .. "Player 4",
// driving the first car type) replace the session's players, the script "Scripts\<name>.qxScript" is loaded into
// the running game, every Rush slot runs both phases and every Rush start releases its drivers at once; the game's
// camera follows the first racer, since nobody of this machine drives. Only with the test switch; names that could
// leave the scripts folder are refused.
//
// The players of the console's games are made here too: the test start's four, which "LOADSCRIPT" plays with, and
// "PCPATH"'s four computer racers.
#pragma once

#include "core/qxConsoleCommand.h"

class qxGameWorld;
class qxScriptGame;

// Who plays a game started from the console.
enum class qxConsolePlayers
{
    // The test start's: "Player 1" drives on this machine, players 2 to 4 are computer racers; the four come to a
    // Rush's slots of those names (a mission without slots has its own cars).
    TestStart,
    // "PCPATH"'s: all four are computer racers, named "AI 1" .. "AI 4".
    Computers,
};

// The session's players replaced by four of the first car type. Their handles lie below every mission's (a mission
// counts from the world's first free handle), so that nothing a mission registers later meets them, and the world's
// handle count is left where it was. Nothing changes in a network game, whose players are the lobby's: false then.
bool MakeConsolePlayers(qxGameWorld& world, qxConsolePlayers players);

class qxRushCommand : public qxConsoleCommand
{
  public:
    explicit qxRushCommand(qxScriptGame& game) : qxConsoleCommand(u"PCPATH"), m_game(game) {}
    void Execute(const qxString& argument) override;

  private:
    qxScriptGame& m_game;
};

// "PCPATH name": the developers' Rush without the front end. Four computer racers ("Player 1" .. "Player 4",
// driving the first car type) replace the session's players, the script "Scripts\<name>.qxScript" is loaded into
// the running game, every Rush slot runs both phases and every Rush start releases its drivers at once. Only with
// the test switch; names that could leave the scripts folder are refused.
#pragma once

#include "core/qxConsoleCommand.h"

class qxScriptGame;

class qxRushCommand : public qxConsoleCommand
{
  public:
    explicit qxRushCommand(qxScriptGame& game) : qxConsoleCommand(u"PCPATH"), m_game(game) {}
    void Execute(const qxString& argument) override;

  private:
    qxScriptGame& m_game;
};

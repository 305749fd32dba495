// qxMissionEditorCommand: "MISSIONEDITOR", one of the game world's developer commands. Every execution
// toggles the display flag (while set the game view shows the edited script's helpers); the first one also
// runs the editor's loop inside the engine frame that executed it, in the game window's dispatch scope, and
// returns when the editor ends. The editor starts once per run of the program: its window system starts
// once per process.
#pragma once

#include "core/qxConsoleCommand.h"

#include <cstdint>
#include <functional>

class qxEditorGameLink;

class qxMissionEditorCommand : public qxConsoleCommand
{
  public:
    // run: the editor's windows, from start-up to their loop's end.
    qxMissionEditorCommand(qxEditorGameLink& game, std::function<void()> run);

    void Execute(const qxString& argument) override;

    bool IsDisplayOn() const { return m_display != 0; }
    bool WasStarted() const { return m_started != 0; }

  private:
    qxEditorGameLink& m_game;
    std::function<void()> m_run;
    uint8_t m_display = 0;
    uint8_t m_started = 0;
};

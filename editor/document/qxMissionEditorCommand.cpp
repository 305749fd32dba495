// qxMissionEditorCommand: the console's way into the mission editor.
#include "editor/document/qxMissionEditorCommand.h"

#include "editor/document/qxEditorLoopDriver.h"

#include <utility>

// Flips the display flag on each call and, on the first alone, blocks in the run callback between
// BeginDispatch and EndDispatch.
qxMissionEditorCommand::qxMissionEditorCommand(qxEditorGameLink& game, std::function<void()> run)
    : qxConsoleCommand(u"MISSIONEDITOR"), m_game(game), m_run(std::move(run))
{
}

void qxMissionEditorCommand::Execute(const qxString&)
{
    m_display = m_display != 0 ? 0 : 1;
    if (m_started != 0)
        return;
    // Set before m_run, so a command executed while the editor's loop runs only toggles the
    // display and cannot start a second loop.
    m_started = 1;
    m_game.BeginDispatch();
    if (m_run)
        m_run();
    m_game.EndDispatch();
}

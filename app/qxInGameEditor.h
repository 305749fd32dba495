// qxInGameEditor: the mission editor as the running game knows it: the "MISSIONEDITOR" command with its
// display flag, the values the game world reads of the editor (kept beyond the editor's life), and the link
// through which the editor's loop drives the engine, the audio device and the game window.
#pragma once

#include "editor/qxEditorLoopDriver.h"
#include "editor/qxEditorShared.h"
#include "editor/qxMissionEditorCommand.h"

class qxAudioDevice;
class qxEngine;
class qxWindow;

class qxInGameEditor : private qxEditorGameLink
{
  public:
    // Everything handed in must outlive this object. audio may be null (the editor then mutes nothing).
    // argc/argv: the program's arguments, which the editor's window system starts over.
    qxInGameEditor(qxEngine& engine, qxWindow& window, qxAudioDevice* audio, int argc, char** argv);

    // For the game world's developer commands.
    qxMissionEditorCommand& GetCommand() { return m_command; }
    qxEditorShared& GetShared() { return m_shared; }

  private:
    bool IsRunning() const override;
    void RunFrame() override;
    void ResetTimer() override;
    void SetAudioActive(float active) override;
    void PumpWindow() override;
    bool WindowHasFocus() const override;
    void BeginDispatch() override;
    void EndDispatch() override;

    qxEngine& m_engine;
    qxWindow& m_window;
    qxAudioDevice* m_audio;
    qxEditorShared m_shared;
    qxMissionEditorCommand m_command;
};

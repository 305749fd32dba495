// qxInGameEditor: the mission editor as the running game knows it: the "MISSIONEDITOR" command with its
// display flag, the values the game world reads of the editor (kept beyond the editor's life), the link
// through which the editor's loop drives the engine, the audio device and the game window, and the game's
// side of running the edited mission. As the game world's editor view it gives the game view the edited
// script's scene while the display flag is set and a document is in use, and the nodes selected in it for the
// designer's pose keys.
#pragma once

#include "editor/document/qxEditorGame.h"
#include "editor/document/qxEditorLoopDriver.h"
#include "editor/document/qxEditorShared.h"
#include "editor/document/qxMissionEditorCommand.h"
#include "session/qxGameEditorView.h"

#include <functional>
#include <string>

class qxAudioDevice;
class qxCarTypeTable;
class qxGameWorld;
class qxScriptGame;
class qxEngine;
class qxWindow;

class qxInGameEditor : public qxGameEditorView, private qxEditorGameLink, private qxEditorGame
{
  public:
    // The engine, the window and the audio device must outlive this object; the game world root and the car
    // types (the program's game context) go before it, as the root holds the editor's command and view to its
    // end. audio may be null (the editor then mutes nothing); world is the game world root, whose scripted game
    // runs the edited mission and which the documents' scripts act on; carTypes is the game's table, which the
    // car settings window edits. startGame starts a scripted game with no mission of its own behind the load
    // screen, as the console's LOADSCRIPT starts one (false when none can start now); null: a run needs a game
    // being played. argc/argv: the program's arguments, which the editor's window system starts over.
    qxInGameEditor(qxEngine& engine, qxWindow& window, qxAudioDevice* audio, qxGameWorld* world,
                   qxCarTypeTable* carTypes, std::function<bool()> startGame, int argc, char** argv);

    // For the game world's developer commands.
    qxMissionEditorCommand& GetCommand() { return m_command; }
    qxEditorShared& GetShared() { return m_shared; }

    // Null while the display flag is clear or no document of the editor is in use (none is after its end).
    qxEntityManager* GetActiveScriptScene() override;
    // The nodes selected in that document; empty whenever it is null.
    std::vector<int32_t> GetSelectedHandles() override;
    void NotePosesTaken() override { m_shared.NotePosesTaken(); }

  private:
    bool IsRunning() const override;
    void RunFrame() override;
    void ResetTimer() override;
    void SetAudioActive(float active) override;
    void PumpWindow() override;
    bool WindowHasFocus() const override;
    void BeginDispatch() override;
    void EndDispatch() override;
    uint64_t GetWindowSystemId() const override;

    bool CanRunScript() const override;
    int32_t RunScript(const std::string& osPath) override;
    void RestoreCurrentDirectory() override;
    qxCarTypeTable* GetCarTypes() const override { return m_carTypes; }
    qxGameWorld* GetGameWorld() const override { return m_world; }
    // The world's scripted game, or null (at the menus, or in a game of another kind).
    qxScriptGame* CurrentScriptGame() const;
    // That game while it is played (its layer the current one), or null.
    qxScriptGame* PlayedScriptGame() const;
    // Loads the script file into the game being played and starts it: the root objects started, -1 when there is
    // no such game or the file does not open.
    int32_t LoadAndStart(const std::string& osPath);
    // The run that waits for the game started for it, once that game plays.
    void RunPendingScript();

    qxEngine& m_engine;
    qxWindow& m_window;
    qxAudioDevice* m_audio;
    qxGameWorld* m_world;
    qxCarTypeTable* m_carTypes;
    std::function<bool()> m_startGame;
    // The run's file while the game started for it loads; empty otherwise.
    std::string m_pendingRun;
    qxEditorShared m_shared;
    qxMissionEditorCommand m_command;
};

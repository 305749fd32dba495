// qxEditorApp: the mission editor's application object: the editor with its user interface, the document
// manager with the mission template and the recent-file list (kept in the user's configuration folder), the
// main frame. When it runs alone the command line names the mission to open; inside the running game it opens
// "Scripts\AutoLoad.qxScript" when there is one, and its idle passes run the game's frames.
#pragma once

#include "editor/document/qxEditorLoopDriver.h"
#include "editor/windows/qxEditorFrames.h"

#include <wx/app.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <memory>

class qxEditor;
class qxEditorGame;
class qxEditorShared;
class qxMissionDocManager;
class qxWindowUserInterface;
class qxX11Stacking;
class wxDocTemplate;
class wxModalDialogHook;
class wxTimer;

class qxEditorApp : public wxApp, private qxEditorLoopShell
{
  public:
    // Alone: no game, nothing shared beyond the editor.
    qxEditorApp();
    // Inside the game: all three must outlive the application; shared keeps the values the game world reads,
    // services run missions in the game.
    qxEditorApp(qxEditorGameLink& game, qxEditorShared& shared, qxEditorGame& services);
    ~qxEditorApp() override;

    bool OnInit() override;
    int OnExit() override;
    // Inside the game every idle pass is also one pass of the game's loop.
    bool ProcessIdle() override;

    // Inside the game only; null alone.
    qxEditorLoopDriver* GetLoopDriver() const { return m_driver.get(); }

    // After OnInit; null before it and after OnExit.
    qxMissionDocManager* GetDocManager() const { return m_manager.get(); }
    qxMainFrame* GetMainFrame() const { return m_frame; }
    qxEditor* GetEditor() const { return m_editor.get(); }

    // The mission file of a command line: the first argument after the program's name that is not a switch;
    // empty for none.
    static wxString FindMissionArgument(int argc, const wxChar* const* argv);

  private:
    bool QuitAfterPrompts() override;
    void CancelDialog() override;
    // The first document: the command line's mission or a new one alone, the game's AutoLoad mission inside
    // it. False when the editor cannot start.
    bool OpenFirstDocument();
    // The mission whose nodes took a pose from the game becomes modified and is redrawn.
    void NotePosedMission();
    // What a window manager does for the editor's windows where none runs, and the game window's group.
    void KeepWindowsStacked();

    qxEditorGameLink* m_game = nullptr;
    qxEditorShared* m_shared = nullptr;
    qxEditorGame* m_services = nullptr;
    std::unique_ptr<qxEditorLoopDriver> m_driver;
    std::unique_ptr<wxModalDialogHook> m_modalHook;
    std::unique_ptr<wxTimer> m_wake;
    std::unique_ptr<qxX11Stacking> m_stacking;
    std::unique_ptr<wxTimer> m_stackingTimer;
    bool m_gameWindowGrouped = false;
    std::unique_ptr<qxWindowUserInterface> m_ui;
    std::unique_ptr<qxEditor> m_editor;
    std::unique_ptr<qxMissionDocManager> m_manager;
    // Null again once the frame has gone (closed by the user, or at the editor's end).
    wxWeakRef<qxMainFrame> m_frame;
};

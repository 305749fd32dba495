// qxEditorApp: the mission editor's application object: the editor with its user interface, the document
// manager with the mission template and the recent-file list (kept in the user's configuration folder), the
// main frame. When it runs alone the command line names the mission to open.
#pragma once

#include <wx/app.h>
#include <wx/string.h>

#include <memory>

class qxEditor;
class qxMainFrame;
class qxMissionDocManager;
class qxWindowUserInterface;
class wxDocTemplate;

class qxEditorApp : public wxApp
{
  public:
    qxEditorApp();
    ~qxEditorApp() override;

    bool OnInit() override;
    int OnExit() override;

    // After OnInit; null before it and after OnExit.
    qxMissionDocManager* GetDocManager() const { return m_manager.get(); }
    qxMainFrame* GetMainFrame() const { return m_frame; }
    qxEditor* GetEditor() const { return m_editor.get(); }

    // The mission file of a command line: the first argument after the program's name that is not a switch;
    // empty for none.
    static wxString FindMissionArgument(int argc, const wxChar* const* argv);

  private:
    std::unique_ptr<qxWindowUserInterface> m_ui;
    std::unique_ptr<qxEditor> m_editor;
    std::unique_ptr<qxMissionDocManager> m_manager;
    qxMainFrame* m_frame = nullptr;
};

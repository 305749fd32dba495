// qxEditorApp: start-up and end of the mission editor.
#include "editor/qxEditorApp.h"

#include "editor/qxEditor.h"
#include "editor/qxEditorEntry.h"
#include "editor/qxEditorFrames.h"
#include "editor/qxMissionDocument.h"
#include "editor/qxMissionView.h"
#include "editor/qxWindowUserInterface.h"

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <csignal>
#include <memory>

namespace
{

// GTK file choosers match patterns with letter case; mission files come in every spelling.
const char* const kMissionFilter = "*.qxScript;*.qxscript;*.QXSCRIPT";

// A request to end (the session ending, or kill) closes the main frame as the user would, so the recent list
// is kept; the handler runs from the event loop, not inside the signal.
void CloseOnSignal(int)
{
    if (wxTheApp != nullptr && wxTheApp->GetTopWindow() != nullptr)
        wxTheApp->GetTopWindow()->Close();
}

} // namespace

qxEditorApp::qxEditorApp()
{
    SetAppName("Morvane");
    SetVendorName("Stravon");
    SetAppDisplayName("Morvane");
}

qxEditorApp::~qxEditorApp() = default;

wxString qxEditorApp::FindMissionArgument(int argc, const wxChar* const* argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const wxString argument(argv[i]);
        if (!argument.empty() && argument[0] != '-')
            return argument;
    }
    return {};
}

bool qxEditorApp::OnInit()
{
    // wxWidgets' own diagnostics go to standard error like the rest of the program's: kept in a window, they
    // would pop up only as the editor ends. The editor tells the user of its own failures in message boxes.
    const std::unique_ptr<wxLog> previousLog(wxLog::SetActiveTarget(new wxLogStderr));
    // The recent list lives in the user's configuration folder (~/.config/Morvane.conf).
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    // The folder may not exist yet on a fresh account; the configuration file does not make it.
    const wxFileName configFile = wxFileConfig::GetLocalFile("Morvane", wxCONFIG_USE_LOCAL_FILE);
    wxFileName::Mkdir(configFile.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // wxWidgets keeps the configuration it is given (it deletes it at its end unless it is taken back) and hands
    // back the one it had, which is ours to destroy.
    const std::unique_ptr<wxConfigBase> previousConfig(wxConfigBase::Set(new wxFileConfig("Morvane", "Stravon")));

    m_ui = std::make_unique<qxWindowUserInterface>();
    m_editor = std::make_unique<qxEditor>(*m_ui);
    m_manager = std::make_unique<qxMissionDocManager>(*m_editor);
    new wxDocTemplate(m_manager.get(), "Mission files (*.qxScript)", kMissionFilter, "", "qxScript", "Mission",
                      "Mission View", wxCLASSINFO(qxMissionDocument), wxCLASSINFO(qxMissionView));
    m_manager->FileHistoryLoad(*wxConfigBase::Get());

    m_frame = new qxMainFrame(*m_manager, *m_editor);
    SetTopWindow(m_frame);
    // The frame's menu took the recent files when it was made; the list was loaded before.
    const wxString mission = FindMissionArgument(argc, argv);
    const wxDocument* const first =
        mission.empty() ? m_manager->CreateNewDocument() : m_manager->CreateDocument(mission, wxDOC_SILENT);
    if (first == nullptr)
    {
        // wxWidgets deletes the windows as it ends; the editor and the manager go after them, with the
        // application object.
        m_frame->Destroy();
        m_frame = nullptr;
        return false;
    }
    m_frame->Maximize();
    m_frame->Show();
    SetSignalHandler(SIGTERM, CloseOnSignal);
    SetSignalHandler(SIGINT, CloseOnSignal);
    return true;
}

int qxEditorApp::OnExit()
{
    if (m_manager != nullptr)
    {
        if (wxConfigBase* const config = wxConfigBase::Get(false))
        {
            m_manager->FileHistorySave(*config);
            config->Flush();
        }
        // The documents and their frames go before the manager and the editor they were made against.
        m_manager->CloseDocuments(true);
        DeletePendingObjects();
        m_manager.reset();
    }
    m_editor.reset();
    m_ui.reset();
    // Taken back from wxWidgets, the configuration is ours to destroy.
    std::unique_ptr<wxConfigBase>(wxConfigBase::Set(nullptr)).reset();
    return wxApp::OnExit();
}

int32_t RunMissionEditorAlone(int argc, char** argv)
{
    // Until the application sets its own, wxWidgets' messages (such as "no display") go to standard error: a
    // message window could not open without a display either.
    const std::unique_ptr<wxLog> previousLog(wxLog::SetActiveTarget(new wxLogStderr));
    // wxWidgets takes the application object and deletes it when its entry ends.
    wxApp::SetInstance(new qxEditorApp);
    const int result = wxEntry(argc, argv);
    return result == 0 ? 0 : 1;
}

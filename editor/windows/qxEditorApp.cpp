// qxEditorApp: start-up and end of the mission editor.
#include "editor/windows/qxEditorApp.h"

#include "editor/document/qxEditor.h"
#include "editor/windows/qxEditorEntry.h"
#include "editor/windows/qxEditorFrames.h"
#include "editor/windows/qxMissionDocument.h"
#include "editor/windows/qxMissionView.h"
#include "editor/windows/qxWindowUserInterface.h"
#include "editor/windows/qxX11Stacking.h"

#include "base/qxDiskSource.h"
#include "base/qxFileSystem.h"
#include "base/qxPathResolver.h"

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>

// Builds on wx/msgdlg.h, which must come first.
#include <wx/generic/msgdlgg.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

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

// The mission the editor opens when it starts inside the game, when the game folder has it.
constexpr const char16_t* kAutoLoadMission = u"Scripts\\AutoLoad.qxScript";

// Idle passes come only when the loop has nothing else to do, so the game's frames never starve the windows;
// this wake-up (ms) brings the loop back to idle often enough for the game's frame rate, and waiting for it
// costs no processor time as asking for more idle passes at once would.
constexpr int kWakeIntervalMs = 4;
// How often (ms) the windows' stacking is looked at: a box put under its frame is back in front within this.
constexpr int kStackingIntervalMs = 100;

// Counts the modal dialogs that are up, and keeps them so that the game's end can cancel them. Registered before
// any other hook is, it is asked last and sees only the dialogs that really show (a hook asked earlier that
// answers a dialog itself skips the rest, Exit too).
class qxModalCounter : public wxModalDialogHook
{
  public:
    explicit qxModalCounter(qxEditorLoopDriver& driver) : m_driver(driver) {}

    void CancelInnermost()
    {
        // Ended once already, its loop has yet to return.
        if (!m_open.empty() && m_open.back()->IsModal())
            m_open.back()->EndModal(wxID_CANCEL);
    }

  protected:
    int Enter(wxDialog* dialog) override
    {
        if (m_driver.IsEnding())
            return wxID_CANCEL;
        // The toolkit's own message box runs a loop that only its buttons end: the same box of wxWidgets' own
        // making is shown instead (wxMessageBox and the document manager's questions come here).
        if (const auto* const native = dynamic_cast<const wxMessageDialog*>(dialog))
            return ShowEndableBox(*native);
        m_driver.EnterModal();
        m_open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        std::erase(m_open, dialog);
        m_driver.LeaveModal();
    }

  private:
    static int ShowEndableBox(const wxMessageDialog& native)
    {
        wxGenericMessageDialog box(native.GetParent(), native.GetMessage(), native.GetCaption(),
                                   native.GetMessageDialogStyle());
        box.SetExtendedMessage(native.GetExtendedMessage());
        if (native.HasCustomLabels())
        {
            box.SetYesNoCancelLabels(native.GetYesLabel(), native.GetNoLabel(), native.GetCancelLabel());
            box.SetOKLabel(native.GetOKLabel());
        }
        return box.ShowModal();
    }

    qxEditorLoopDriver& m_driver;
    std::vector<wxDialog*> m_open;
};

} // namespace

qxEditorApp::qxEditorApp()
{
    SetAppName("Morvane");
    SetVendorName("Stravon");
    SetAppDisplayName("Morvane");
}

qxEditorApp::qxEditorApp(qxEditorGameLink& game, qxEditorShared& shared, qxEditorGame& services) : qxEditorApp()
{
    m_game = &game;
    m_shared = &shared;
    m_services = &services;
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
    m_editor = std::make_unique<qxEditor>(*m_ui, m_shared, m_services);
    m_manager = std::make_unique<qxMissionDocManager>(*m_editor);
    new wxDocTemplate(m_manager.get(), "Mission files (*.qxScript)", kMissionFilter, "", "qxScript", "Mission",
                      "Mission View", wxCLASSINFO(qxMissionDocument), wxCLASSINFO(qxMissionView));
    m_manager->FileHistoryLoad(*wxConfigBase::Get());
    m_manager->StartInScriptsFolder();

    m_frame = new qxMainFrame(*m_manager, *m_editor);
    SetTopWindow(m_frame);
    // Inside the game its window is pumped from here on, also beneath the message box of a mission that does
    // not open: the request to end (TERM) reaches the game, which the box must not keep waiting.
    if (m_game != nullptr)
    {
        m_driver = std::make_unique<qxEditorLoopDriver>(*m_game, static_cast<qxEditorLoopShell&>(*this));
        m_modalHook = std::make_unique<qxModalCounter>(*m_driver);
        m_modalHook->Register();
        m_wake = std::make_unique<wxTimer>();
        m_wake->Start(kWakeIntervalMs);
    }
    // The frame's menu took the recent files when it was made; the list was loaded before.
    if (!OpenFirstDocument())
    {
        // wxWidgets deletes the windows as it ends; the editor and the manager go after them, with the
        // application object.
        m_frame->Destroy();
        m_frame = nullptr;
        return false;
    }
    m_frame->Maximize();
    m_frame->Show();
    m_stacking = qxX11Stacking::Open();
    if (m_stacking != nullptr)
    {
        m_stackingTimer = std::make_unique<wxTimer>();
        m_stackingTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { KeepWindowsStacked(); });
        m_stackingTimer->Start(kStackingIntervalMs);
    }
    if (m_game == nullptr)
    {
        // Inside the game the game's own ending ends the editor; the handlers would outlive the editor.
        SetSignalHandler(SIGTERM, CloseOnSignal);
        SetSignalHandler(SIGINT, CloseOnSignal);
    }
    return true;
}

bool qxEditorApp::OpenFirstDocument()
{
    if (m_game == nullptr)
    {
        const wxString mission = FindMissionArgument(argc, argv);
        return (mission.empty() ? m_manager->CreateNewDocument() : m_manager->CreateDocument(mission, wxDOC_SILENT)) !=
               nullptr;
    }
    // A missing AutoLoad mission is no error: the editor starts without a document. One that does not open
    // has said why in its message box.
    if (FileExists(kAutoLoadMission))
        m_manager->CreateDocument(wxString::FromUTF8(qxPathResolver::Get().Resolve(kAutoLoadMission)), wxDOC_SILENT);
    return true;
}

bool qxEditorApp::ProcessIdle()
{
    if (m_driver != nullptr)
        m_driver->Idle();
    if (m_shared != nullptr && m_shared->TakePosesNote())
        NotePosedMission();
    return wxApp::ProcessIdle();
}

void qxEditorApp::NotePosedMission()
{
    if (m_manager == nullptr)
        return;
    for (wxDocument* const document : m_manager->GetDocumentsVector())
    {
        auto* const mission = dynamic_cast<qxMissionDocument*>(document);
        if (mission == nullptr || mission->GetCore() == nullptr ||
            &mission->GetCore()->GetScriptManager() != m_shared->GetScriptManager())
            continue;
        // A pose picked in the game is an edit like any other: it is offered for saving, and the nodes show it.
        mission->GetCore()->SetModified(true);
        mission->Modify(true);
        mission->UpdateAllViews();
    }
}

void qxEditorApp::KeepWindowsStacked()
{
    if (m_stacking == nullptr)
        return;
    // Once the frame has been mapped its window group exists to join.
    if (m_game != nullptr && !m_gameWindowGrouped)
        m_gameWindowGrouped = m_stacking->JoinGroup(m_game->GetWindowSystemId());
    if (!m_stacking->HasWindowManager())
        m_stacking->Restack();
}

void qxEditorApp::CancelDialog()
{
    if (m_modalHook != nullptr)
        static_cast<qxModalCounter&>(*m_modalHook).CancelInnermost();
}

bool qxEditorApp::QuitAfterPrompts()
{
    // Every changed mission is offered for saving first: the game's quit must not throw edits away.
    if (m_manager == nullptr || !m_manager->CloseDocuments(false))
        return false;
    ExitMainLoop();
    return true;
}

int qxEditorApp::OnExit()
{
    // No game frame runs once the editor is going.
    m_wake.reset();
    m_stackingTimer.reset();
    m_stacking.reset();
    m_modalHook.reset();
    m_driver.reset();
    if (m_manager != nullptr)
    {
        if (wxConfigBase* const config = wxConfigBase::Get(false))
        {
            m_manager->FileHistorySave(*config);
            config->Flush();
        }
        // The documents and their frames go before the manager and the editor they were made against, and so
        // does the main frame with the palette, which is still up when the game's quit ended the loop.
        m_manager->CloseDocuments(true);
        if (m_frame != nullptr)
            m_frame->Destroy();
        DeletePendingObjects();
        m_manager.reset();
    }
    m_editor.reset();
    m_ui.reset();
    // The game world must not draw through a manager that has gone with its document.
    if (m_shared != nullptr)
        m_shared->Publish(nullptr, {});
    // Taken back from wxWidgets, the configuration is ours to destroy.
    std::unique_ptr<wxConfigBase>(wxConfigBase::Set(nullptr)).reset();
    return wxApp::OnExit();
}

int32_t RunMissionEditorAlone(int argc, char** argv)
{
    // Until the application sets its own, wxWidgets' messages (such as "no display") go to standard error: a
    // message window could not open without a display either.
    const std::unique_ptr<wxLog> previousLog(wxLog::SetActiveTarget(new wxLogStderr));
    // Alone no file source exists yet: the current directory is the game folder the editor lists.
    AddFileSource(std::make_unique<qxDiskSource>());
    // wxWidgets takes the application object and deletes it when its entry ends.
    wxApp::SetInstance(new qxEditorApp);
    const int result = wxEntry(argc, argv);
    return result == 0 ? 0 : 1;
}

int32_t RunMissionEditorInGame(int argc, char** argv, qxEditorGameLink& game, qxEditorShared& shared,
                               qxEditorGame& services)
{
    const std::unique_ptr<wxLog> previousLog(wxLog::SetActiveTarget(new wxLogStderr));
    wxApp::SetInstance(new qxEditorApp(game, shared, services));
    // The window system takes its own switches out of the list it is given; the game keeps its own.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    // A failed start cleans up after itself (the application object included).
    if (!wxEntryStart(count, arguments.data()))
        return 1;
    int result = 1;
    if (wxTheApp->CallOnInit())
    {
        result = wxTheApp->OnRun();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    shared.Publish(nullptr, {});
    return result == 0 ? 0 : 1;
}

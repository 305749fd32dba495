// The editor's frames, menus, toolbar and status bar.
#include "editor/windows/qxEditorFrames.h"

#include "editor/document/qxEditor.h"
#include "editor/windows/qxMissionDocument.h"
#include "editor/windows/qxPaletteWindow.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

namespace
{

// The File menu: the mission commands only when a mission is open.
wxMenu* MakeFileMenu(qxMissionDocManager& manager, bool mission)
{
    // The caller hands the menu to a menu bar, which owns it from then on. Each frame needs a menu
    // of its own, since a wxMenu can be attached to one bar only.
    auto* const menu = new wxMenu;
    menu->Append(wxID_NEW, "&New\tCtrl+N", "Create a new document");
    menu->Append(wxID_OPEN, "&Open...\tCtrl+O", "Open an existing document");
    if (mission)
    {
        menu->Append(wxID_SAVE, "&Save\tCtrl+S", "Save the active document");
        menu->Append(wxID_SAVEAS, "Save &As...", "Save the active document with a new name");
        menu->AppendSeparator();
        menu->Append(wxID_PRINT, "&Print...\tCtrl+P", "Print the active document");
        menu->Append(wxID_PREVIEW, "Print Pre&view", "Display full pages");
    }
    else
    {
        menu->AppendSeparator();
    }
    menu->Append(wxID_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options");
    menu->AppendSeparator();
    // The recent files go here, above Exit.
    manager.FileHistoryUseMenu(menu);
    // Registering the menu above adds nothing to it; this call fills it with the files known so
    // far. The overload that takes a menu touches that one alone, so the menus of other open
    // frames do not get the names twice.
    manager.FileHistoryAddFilesToMenu(menu);
    menu->AppendSeparator();
    menu->Append(wxID_EXIT, "E&xit", "Quit the application; prompts to save documents");
    return menu;
}

// The check marks are not set here: qxMainFrame::OnUpdateBar sets them from what is on screen. The
// main frame's bar and the mission bar each call this for their own copy.
wxMenu* MakeViewMenu()
{
    auto* const menu = new wxMenu;
    menu->AppendCheckItem(kToolbarCommand, "&Toolbar", "Show or hide the toolbar");
    menu->AppendCheckItem(kStatusBarCommand, "&Status Bar", "Show or hide the status bar");
    menu->AppendCheckItem(kPaletteCommand, "Tool &Palette", "Show or hide the tool palette");
    return menu;
}

wxMenu* MakeHelpMenu()
{
    auto* const menu = new wxMenu;
    menu->Append(wxID_ABOUT, "&About Morvane...", "Display program information, version number and copyright");
    return menu;
}

// File must stay the first menu, because qxMissionChildFrame fetches it back as menu 0. The
// handlers are spread out: the view takes Car Settings, the child frame New Window, and the main
// frame the View menu and About.
wxMenuBar* MakeMissionMenuBar(qxMissionDocManager& manager)
{
    auto* const bar = new wxMenuBar;
    bar->Append(MakeFileMenu(manager, true), "&File");
    auto* const edit = new wxMenu;
    edit->Append(wxID_UNDO, "&Undo\tCtrl+Z", "Undo the last action");
    edit->AppendSeparator();
    edit->Append(wxID_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard");
    edit->Append(wxID_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard");
    edit->Append(wxID_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents");
    bar->Append(edit, "&Edit");
    bar->Append(MakeViewMenu(), "&View");
    auto* const misc = new wxMenu;
    misc->Append(kCarSettingsCommand, "Car Settings");
    bar->Append(misc, "Misc");
    auto* const window = new wxMenu;
    window->Append(kNewWindowCommand, "&New Window", "Open another window for the active document");
    bar->Append(window, "&Window");
    bar->Append(MakeHelpMenu(), "&Help");
    return bar;
}

// Removes the File menu from the recent list before the menu bar goes.
class qxMissionChildFrame : public wxDocMDIChildFrame
{
  public:
    qxMissionChildFrame(qxMissionDocManager& manager, wxDocument& document, wxView& view, wxMDIParentFrame* parent)
        : wxDocMDIChildFrame(&document, &view, parent, wxID_ANY, document.GetUserReadableName()), m_manager(manager)
    {
        SetMenuBar(MakeMissionMenuBar(manager));
        // Kept for the destructor, which has to name the same menu to the manager that
        // MakeFileMenu registered.
        m_fileMenu = GetMenuBar()->GetMenu(0);
        // Ctrl+R has no menu item.
        wxAcceleratorEntry run(wxACCEL_CTRL, 'R', kRunCommand);
        SetAcceleratorTable(wxAcceleratorTable(1, &run));
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                // The template makes a second view on the same document, and that view's OnCreate
                // builds another frame of this class. Both windows then show one mission.
                if (wxDocument* const doc = GetDocument())
                    doc->GetDocumentTemplate()->CreateView(doc);
            },
            kNewWindowCommand);
    }

    // This body runs before the base class destroys the menu bar, so the pointer still names a
    // live menu. Left registered, the menu would be written to after its deletion when the next
    // file joins the recent list.
    ~qxMissionChildFrame() override { m_manager.FileHistoryRemoveMenu(m_fileMenu); }

  private:
    qxMissionDocManager& m_manager;
    wxMenu* m_fileMenu = nullptr;
};

} // namespace

// Builds the bars first, then the palette, which it hands to the manager. The manager and the
// editor are taken by reference and must exist before the frame.
qxMainFrame::qxMainFrame(qxMissionDocManager& manager, qxEditor& editor)
    : wxDocMDIParentFrame(&manager, nullptr, wxID_ANY, "Morvane", wxDefaultPosition, wxSize(1000, 700))
{
    auto* const bar = new wxMenuBar;
    bar->Append(MakeFileMenu(manager, false), "&File");
    bar->Append(MakeViewMenu(), "&View");
    bar->Append(MakeHelpMenu(), "&Help");
    SetMenuBar(bar);

    // The tools carry the same ids as the menu items, so one handler and one enabling rule serve
    // both.
    wxToolBar* const tools = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    const wxSize size(16, 15);
    const auto art = [&size](const wxArtID& id) { return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, size); };
    tools->AddTool(wxID_NEW, "New", art(wxART_NEW), "New");
    tools->AddTool(wxID_OPEN, "Open", art(wxART_FILE_OPEN), "Open");
    tools->AddTool(wxID_SAVE, "Save", art(wxART_FILE_SAVE), "Save");
    tools->AddSeparator();
    tools->AddTool(wxID_CUT, "Cut", art(wxART_CUT), "Cut");
    tools->AddTool(wxID_COPY, "Copy", art(wxART_COPY), "Copy");
    tools->AddTool(wxID_PASTE, "Paste", art(wxART_PASTE), "Paste");
    tools->AddSeparator();
    tools->AddTool(kRunCommand, "Run", art(wxART_GO_FORWARD), "Run the active script");
    tools->AddSeparator();
    tools->AddTool(kRunSelectionCommand, "Run Selection", art(wxART_GOTO_LAST), "Run with the selection as roots");
    tools->AddTool(wxID_ABOUT, "About", art(wxART_HELP), "About");
    // Tools added before this call appear only once it has laid them out, so it comes after the
    // last AddTool.
    tools->Realize();

    // The message pane and the CAP, NUM and SCRL panes.
    CreateStatusBar(4);
    // A width of -1 takes what the fixed panes leave: in a bar 1000 pixels wide the message pane
    // gets about 1000 - 3 * 40 = 880.
    const int widths[] = {-1, 40, 40, 40};
    GetStatusBar()->SetStatusWidths(4, widths);
    SetStatusText("Ready");

    Bind(wxEVT_MENU, &qxMainFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &qxMainFrame::OnToggleBar, this, kToolbarCommand);
    Bind(wxEVT_MENU, &qxMainFrame::OnToggleBar, this, kStatusBarCommand);
    Bind(wxEVT_MENU, &qxMainFrame::OnShowPalette, this, kPaletteCommand);
    Bind(wxEVT_UPDATE_UI, &qxMainFrame::OnUpdateBar, this, kToolbarCommand);
    Bind(wxEVT_UPDATE_UI, &qxMainFrame::OnUpdateBar, this, kStatusBarCommand);
    Bind(wxEVT_UPDATE_UI, &qxMainFrame::OnUpdateBar, this, kPaletteCommand);
    // Ctrl+R runs the mission wherever the focus is in the editor (the view handles it).
    wxAcceleratorEntry run(wxACCEL_CTRL, 'R', kRunCommand);
    SetAcceleratorTable(wxAcceleratorTable(1, &run));
    // Commands without a handler here show disabled: the clipboard and undo, printer set-up, and running unless a
    // view in a running game takes it.
    for (const int id : {int(wxID_UNDO), int(wxID_CUT), int(wxID_COPY), int(wxID_PASTE), int(wxID_PRINT_SETUP),
                         int(kRunCommand), int(kRunSelectionCommand)})
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, id);

    // The palette is a child window of this frame, which destroys it, so the plain pointer needs
    // no delete.
    m_palette = new qxPaletteWindow(this, editor.GetTools(), editor.GetPalette());
    // At the right of the screen, below the bars: a new mission's root stands at the diagram's top left.
    const wxRect area = wxDisplay(this).GetClientArea();
    // On a client area 1920 pixels wide starting at 0, GetRight() is 1919; a palette 200 wide then
    // goes to x = 1919 - 200 - 10 = 1709 and y = 60.
    m_palette->Move(area.GetRight() - m_palette->GetSize().x - 10, area.GetTop() + 60);
    // Has to happen before the first view opens: qxMissionView::OnCreate asks the manager for the
    // palette and shows none when it gets null.
    manager.SetPalette(m_palette);
}

void qxMainFrame::OnAbout(wxCommandEvent&)
{
    wxMessageBox("Stravon Mission Editor", "About Stravon Editor", wxOK | wxICON_INFORMATION, this);
}

void qxMainFrame::OnToggleBar(wxCommandEvent& event)
{
    // Bound to two commands only, so an id other than the toolbar's means the status bar. The cast
    // gives both branches one pointer type.
    wxWindow* const bar = event.GetId() == kToolbarCommand ? static_cast<wxWindow*>(GetToolBar()) : GetStatusBar();
    if (bar == nullptr)
        return;
    bar->Show(!bar->IsShown());
    // Showing or hiding a bar does not lay the frame out again by itself; the size event makes the
    // client area take or give up the bar's space.
    SendSizeEvent();
}

// The palette is hidden, not destroyed, so m_palette stays usable and the next command shows the
// same window again.
void qxMainFrame::OnShowPalette(wxCommandEvent&)
{
    if (m_palette->IsShown())
    {
        m_palette->Hide();
        return;
    }
    m_palette->Show();
    m_palette->Raise();
}

void qxMainFrame::OnUpdateBar(wxUpdateUIEvent& event)
{
    // The state is read from the window each time instead of being kept in a flag, so the check
    // mark is right however the bar or palette was hidden. A missing bar shows unchecked.
    const wxWindow* const bar = event.GetId() == kToolbarCommand     ? static_cast<wxWindow*>(GetToolBar())
                                : event.GetId() == kStatusBarCommand ? static_cast<wxWindow*>(GetStatusBar())
                                                                     : m_palette;
    event.Check(bar != nullptr && bar->IsShown());
}

wxDocMDIChildFrame* CreateMissionChildFrame(qxMissionDocManager& manager, wxDocument& document, wxView& view)
{
    // Relies on the application's top window being the main frame; wxStaticCast checks the type in
    // debug builds only.
    auto* const parent = wxStaticCast(wxTheApp->GetTopWindow(), wxMDIParentFrame);
    return new qxMissionChildFrame(manager, document, view, parent);
}

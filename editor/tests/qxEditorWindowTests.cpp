// The editor's windows on a real X display (the test runs under Xvfb): start-up, documents through the
// document manager, the palette, the diagram view's mouse and keys, drawing, the settings dialog and the recent
// list. Every modal dialog goes through a hook that answers it and keeps its text, so no test can hang on one.
#include "editor/document/qxEditDocument.h"
#include "editor/document/qxEditor.h"
#include "editor/nodes/qxEditCountTrigger.h"
#include "editor/nodes/qxEditCreateCameraTrigger.h"
#include "editor/nodes/qxEditCreateCarTrigger.h"
#include "editor/nodes/qxEditHurtEntity.h"
#include "editor/nodes/qxEditMission.h"
#include "editor/nodes/qxEditPlayMusic.h"
#include "editor/nodes/qxEditScriptLink.h"
#include "editor/nodes/qxEditTextNote.h"
#include "editor/nodes/qxEditTimeTrigger.h"
#include "editor/tests/qxWindowTestKit.h"
#include "editor/windows/qxCarSettingsDialog.h"
#include "editor/windows/qxDcPainter.h"
#include "editor/windows/qxEditorApp.h"
#include "editor/windows/qxEditorFrames.h"
#include "editor/windows/qxMissionDocument.h"
#include "editor/windows/qxMissionView.h"
#include "editor/windows/qxPaletteWindow.h"
#include "editor/windows/qxSettingsDialog.h"
#include "editor/windows/qxWindowUserInterface.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/weakref.h>

#include "base/qxFileSystem.h"
#include "base/qxMemoryWriter.h"
#include "vehicles/qxCarSettings.h"
#include "vehicles/qxCarTypeTable.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int32_t kTimeTool = 8;
constexpr int32_t kNormalLinkTool = 2;
constexpr int32_t kNearEventTool = 34;

qxEditorApp& App()
{
    return *static_cast<qxEditorApp*>(wxTheApp);
}

class qxEditorWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_dialogs.Register();
        m_folder = fs::path(::testing::TempDir()) / ("editor-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        // The tool table is shared; every test starts with the arrow.
        App().GetEditor()->GetPalette().SetCurrentTool(1);
    }

    void TearDown() override
    {
        App().GetDocManager()->CloseDocuments(true);
        Settle();
        m_dialogs.Unregister();
        fs::remove_all(m_folder);
    }

    // Lets the windows appear and pending deletions run.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            wxYield();
        wxTheApp->ProcessPendingEvents();
    }

    static qxMissionDocument* NewMission()
    {
        auto* const doc = static_cast<qxMissionDocument*>(App().GetDocManager()->CreateNewDocument());
        Settle();
        return doc;
    }

    static qxMissionView& ViewOf(qxMissionDocument& doc) { return *static_cast<qxMissionView*>(doc.GetFirstView()); }

    // A mouse event at a point of the canvas, in device units (the view's zoom is 80 unless a test changes it).
    static void Mouse(qxMissionView& view, wxEventType type, int x, int y, bool leftDown = false)
    {
        qxDiagramCanvas* const canvas = view.GetCanvas();
        wxMouseEvent event(type);
        event.SetEventObject(canvas);
        event.SetPosition({x, y});
        event.m_leftDown = leftDown;
        canvas->ProcessWindowEvent(event);
    }

    static void Click(qxMissionView& view, int x, int y)
    {
        Mouse(view, wxEVT_LEFT_DOWN, x, y, true);
        Mouse(view, wxEVT_LEFT_UP, x, y);
    }

    static void Drag(qxMissionView& view, wxPoint from, wxPoint to)
    {
        Mouse(view, wxEVT_LEFT_DOWN, from.x, from.y, true);
        Mouse(view, wxEVT_MOTION, (from.x + to.x) / 2, (from.y + to.y) / 2, true);
        Mouse(view, wxEVT_MOTION, to.x, to.y, true);
        Mouse(view, wxEVT_LEFT_UP, to.x, to.y);
    }

    static void PressTool(int32_t tool)
    {
        wxToggleButton* const button = App().GetMainFrame()->GetPalette()->GetToolButton(tool);
        ASSERT_NE(button, nullptr);
        button->SetValue(!button->GetValue());
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(button->GetValue() ? 1 : 0);
        button->ProcessWindowEvent(event);
    }

    static std::vector<int32_t> CheckedTools()
    {
        std::vector<int32_t> checked;
        for (int32_t tool = 1; tool < 64; ++tool)
        {
            const wxToggleButton* const button = App().GetMainFrame()->GetPalette()->GetToolButton(tool);
            if (button != nullptr && button->GetValue())
                checked.push_back(tool);
        }
        return checked;
    }

    static wxColour Pixel(const wxImage& image, int x, int y)
    {
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }

    // The diagram drawn at the view's zoom into a bitmap of the size.
    static wxImage Render(qxMissionView& view, wxSize size)
    {
        wxBitmap bitmap(size, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            view.OnDraw(&dc);
        }
        return bitmap.ConvertToImage();
    }

    qxScriptedDialogs m_dialogs;
    fs::path m_folder;
};

TEST_F(qxEditorWindowTest, StartsWithOneNewMissionInAMaximisedFrameWithThePalette)
{
    // The start-up (no mission named) made one document; the fixture of the first test finds it still open.
    wxDocManager& manager = *App().GetDocManager();
    ASSERT_EQ(manager.GetDocumentsVector().size(), 1u);
    auto& doc = *static_cast<qxMissionDocument*>(manager.GetDocumentsVector()[0]);
    ASSERT_EQ(doc.GetCore()->GetNodes().size(), 1u);
    const qxIntRect root = doc.GetCore()->GetMissionRoot()->GetRect();
    EXPECT_EQ(root.left, 100);
    EXPECT_EQ(root.top, 100);
    EXPECT_EQ(doc.GetUserReadableName(), "Mission1");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(App().GetMainFrame()->IsMaximized());
    EXPECT_TRUE(App().GetMainFrame()->GetPalette()->IsShown());
    EXPECT_EQ(CheckedTools(), std::vector<int32_t>{1});
    EXPECT_EQ(qxEditorApp::FindMissionArgument(0, nullptr), "");
    const wxChar* const argv[] = {wxT("morvane"), wxT("-ME"), wxT("-W3"), wxT("a.qxScript"), wxT("b.qxScript")};
    EXPECT_EQ(qxEditorApp::FindMissionArgument(5, argv), "a.qxScript");
    EXPECT_EQ(qxEditorApp::FindMissionArgument(3, argv), "");
}

TEST_F(qxEditorWindowTest, SaveAsOfANewMissionStartsInTheGameFoldersScripts)
{
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    wxString directory;
    m_dialogs.onShow = [&directory](wxDialog& dialog) {
        auto* const chooser = dynamic_cast<wxFileDialog*>(&dialog);
        ASSERT_NE(chooser, nullptr);
        directory = chooser->GetDirectory();
    };
    m_dialogs.answers = {wxID_CANCEL};
    EXPECT_FALSE(doc->SaveAs());
    EXPECT_EQ(fs::path(directory.ToStdString()), fs::current_path() / "scripts");
}

TEST_F(qxEditorWindowTest, TheFirstSaveNamesTheMissionsTabAfterItsFile)
{
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    wxWindow* const tab = ViewOf(*doc).GetFrame();
    ASSERT_NE(tab, nullptr);
    // The text the notebook shows on the tab, as the toolkit holds it (read through the library the program
    // already runs on: the tests are built without its headers).
    using TabText = const char* (*)(GtkWidget*, GtkWidget*);
    const auto tabText = reinterpret_cast<TabText>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label_text"));
    ASSERT_NE(tabText, nullptr);
    GtkWidget* const book = App().GetMainFrame()->GetClientWindow()->m_widget;
    const auto shown = [&] { return wxString::FromUTF8(tabText(book, tab->m_widget)); };
    EXPECT_TRUE(shown().StartsWith("Mission")) << shown();
    // A changed mission saved the first time, under the name the chooser answered with (what Save As does then):
    // the tab has the file's name by the time the box says that it saved.
    PressTool(kTimeTool);
    Click(ViewOf(*doc), 320, 300);
    ASSERT_TRUE(doc->IsModified());
    const wxString path = (m_folder / "First.qxScript").string();
    wxString whenSaidSaved;
    m_dialogs.onMessage = [&](const wxString& text) {
        if (text == "Mission saved")
            whenSaidSaved = shown();
    };
    m_dialogs.answers = {wxID_YES, wxID_OK};
    ASSERT_TRUE(doc->OnSaveDocument(path));
    m_dialogs.onMessage = nullptr;
    EXPECT_EQ(whenSaidSaved, "First.qxScript");
    EXPECT_EQ(doc->GetUserReadableName(), "First.qxScript");
    EXPECT_EQ(shown(), "First.qxScript");
    // Changed again: the tab marks it, and the next save takes the mark off.
    Click(ViewOf(*doc), 320, 420);
    Settle();
    EXPECT_EQ(shown(), "First.qxScript*");
    m_dialogs.answers = {wxID_YES, wxID_OK};
    ASSERT_TRUE(doc->Save());
    Settle();
    EXPECT_EQ(shown(), "First.qxScript");
}

TEST_F(qxEditorWindowTest, TheViewMenuTicksThePaletteWhileItShowsAndShowsOrHidesIt)
{
    qxMainFrame& frame = *App().GetMainFrame();
    qxPaletteWindow& palette = *frame.GetPalette();
    const auto ticked = [&frame] {
        wxUpdateUIEvent update(kPaletteCommand);
        update.SetEventObject(&frame);
        frame.ProcessWindowEvent(update);
        return update.GetSetChecked() && update.GetChecked();
    };
    const auto choose = [&frame] {
        wxCommandEvent command(wxEVT_MENU, kPaletteCommand);
        command.SetEventObject(&frame);
        frame.ProcessWindowEvent(command);
        Settle();
    };
    ASSERT_TRUE(palette.IsShown());
    EXPECT_TRUE(ticked());
    choose();
    EXPECT_FALSE(palette.IsShown());
    EXPECT_FALSE(ticked());
    choose();
    EXPECT_TRUE(palette.IsShown());
    EXPECT_TRUE(ticked());
    // Closed with its own box, it hides, and the menu says so.
    palette.Close();
    Settle();
    EXPECT_FALSE(ticked());
    choose();
    EXPECT_TRUE(ticked());
}

TEST_F(qxEditorWindowTest, RunAndRunSelectionStayDisabledWithoutAGame)
{
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(App().GetEditor()->GetMissionRun(), nullptr);
    for (const int id : {int(kRunCommand), int(kRunSelectionCommand)})
    {
        wxUpdateUIEvent update(id);
        update.SetEventObject(App().GetMainFrame());
        App().GetMainFrame()->ProcessWindowEvent(update);
        EXPECT_TRUE(update.GetSetEnabled()) << id;
        EXPECT_FALSE(update.GetEnabled()) << id;
        // Given anyway (Ctrl+R), it does nothing and asks nothing.
        wxCommandEvent run(wxEVT_MENU, id);
        run.SetEventObject(App().GetMainFrame());
        App().GetMainFrame()->ProcessWindowEvent(run);
    }
    EXPECT_TRUE(m_dialogs.messages.empty());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(qxEditorWindowTest, PaletteToolsExcludeEachOtherAndZoomActsOnTheActiveView)
{
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    qxMissionView& view = ViewOf(*doc);
    for (const int32_t tool : {kTimeTool, 3, 63, 1, 17, 17})
    {
        PressTool(tool);
        EXPECT_EQ(CheckedTools(), std::vector<int32_t>{tool}) << tool;
        EXPECT_EQ(App().GetEditor()->GetPalette().GetCurrentTool(), tool);
    }
    // A right click in the view puts the arrow down.
    Mouse(view, wxEVT_RIGHT_DOWN, 5, 5);
    EXPECT_EQ(CheckedTools(), std::vector<int32_t>{1});

    qxPaletteWindow& palette = *App().GetMainFrame()->GetPalette();
    const auto choose = [&palette](const char* text) {
        wxCommandEvent event(wxEVT_COMBOBOX, qxPaletteWindow::kZoomBoxId);
        event.SetEventObject(palette.GetZoomBox());
        event.SetString(text);
        palette.GetZoomBox()->ProcessWindowEvent(event);
    };
    const auto press = [&palette](int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(palette.FindWindow(id));
        palette.FindWindow(id)->ProcessWindowEvent(event);
    };
    const struct
    {
        const char* text;
        int press;
        int32_t zoom;
    } steps[] = {{"150", 0, 150},
                 {"300", 0, 150},
                 {"abc", 0, 150},
                 {"125abc", 0, 125},
                 {nullptr, qxPaletteWindow::kZoomMoreId, 150},
                 {nullptr, qxPaletteWindow::kZoomLessId, 125}};
    for (const auto& step : steps)
    {
        if (step.text != nullptr)
            choose(step.text);
        else
            press(step.press);
        EXPECT_EQ(view.GetController()->GetZoom(), step.zoom) << (step.text ? step.text : "button");
    }
}

TEST_F(qxEditorWindowTest, MouseGesturesPlaceLinkDragBandSelectAndDelete)
{
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    qxMissionView& view = ViewOf(*doc);
    qxEditDocument& core = *doc->GetCore();

    // Place a time trigger at logical (400, 100): device (320, 80) at zoom 80.
    PressTool(kTimeTool);
    Click(view, 320, 80);
    ASSERT_EQ(core.GetNodes().size(), 2u);
    qxEditNode& time = *core.GetNodes()[1];
    EXPECT_EQ(time.GetRect().left, 400);
    EXPECT_EQ(time.GetRect().top, 100);
    EXPECT_EQ(time.name, qxString(u"Time Trigger"));
    EXPECT_TRUE(doc->IsModified());

    // A double click with a node tool places one node (down, up, double click, up) and opens its settings,
    // which the hook cancels.
    m_dialogs.answers = {wxID_CANCEL};
    Mouse(view, wxEVT_LEFT_DOWN, 320, 240, true);
    Mouse(view, wxEVT_LEFT_UP, 320, 240);
    Mouse(view, wxEVT_LEFT_DCLICK, 320, 240, true);
    Mouse(view, wxEVT_LEFT_UP, 320, 240);
    EXPECT_EQ(core.GetNodes().size(), 3u);

    // A normal link from the root (centre 160, 130 logical) to the time trigger (centre 475, 118).
    PressTool(kNormalLinkTool);
    Drag(view, {128, 104}, {380, 94});
    const std::vector<int32_t> targets = core.GetMissionRoot()->GetLinkHandles(0);
    EXPECT_NE(std::find(targets.begin(), targets.end(), time.GetRuntimeHandle()), targets.end());

    // Drag the time trigger by 80 device units (100 logical) to the right.
    PressTool(1);
    Drag(view, {330, 90}, {410, 90});
    EXPECT_EQ(time.GetRect().left, 500);

    // A band around the third node alone selects it, and Delete removes it.
    Drag(view, {300, 220}, {460, 300});
    qxEditNode* const third = core.GetNodes()[2].get();
    EXPECT_TRUE(third->IsSelected());
    EXPECT_FALSE(time.IsSelected());
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    key.SetEventObject(view.GetCanvas());
    view.GetCanvas()->ProcessWindowEvent(key);
    EXPECT_EQ(core.GetNodes().size(), 2u);
}

TEST_F(qxEditorWindowTest, ASecondWindowOnAMissionClosesWithoutLosingItsEdits)
{
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    PressTool(kTimeTool);
    Click(ViewOf(*doc), 320, 80);
    ASSERT_TRUE(doc->IsModified());
    wxView* const second = doc->GetDocumentTemplate()->CreateView(doc);
    ASSERT_NE(second, nullptr);
    Settle();
    ASSERT_EQ(doc->GetViewsVector().size(), 2u);
    m_dialogs.messages.clear();
    ASSERT_TRUE(second->GetFrame()->Close());
    Settle();
    EXPECT_EQ(doc->GetViewsVector().size(), 1u);
    EXPECT_TRUE(m_dialogs.messages.empty());
    EXPECT_TRUE(doc->IsModified());
    // The last window asks; No discards the edits and closes the mission.
    m_dialogs.answers = {wxID_NO};
    EXPECT_TRUE(doc->GetFirstView()->GetFrame()->Close());
    Settle();
    EXPECT_EQ(m_dialogs.messages.size(), 1u);
}

TEST_F(qxEditorWindowTest, DrawingShowsTitleBodyAndLinkColoursAndTheScreenshotIsKept)
{
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    qxMissionView& view = ViewOf(*doc);
    PressTool(kTimeTool);
    Click(view, 320, 200); // logical (400, 250)
    PressTool(kNormalLinkTool);
    Drag(view, {128, 104}, {360, 210});
    PressTool(1);
    Mouse(view, wxEVT_LEFT_DOWN, 5, 5, true); // nothing selected: plain colours
    Mouse(view, wxEVT_LEFT_UP, 5, 5);
    view.GetController()->SetZoom(100);

    const wxImage image = Render(view, {700, 400});
    // Root (100, 100)-(220, 160): title bar dark blue, body dark red. Time trigger (400, 250)-(550, 287): body
    // light red. The link's middle, between the centres (160, 130) and (475, 268), is the normal link colour.
    EXPECT_EQ(Pixel(image, 190, 104), wxColour(0, 0, 100));
    EXPECT_EQ(Pixel(image, 190, 150), wxColour(128, 0, 0));
    EXPECT_EQ(Pixel(image, 540, 280), wxColour(255, 155, 155));
    EXPECT_EQ(Pixel(image, 10, 390), *wxWHITE);
    // A link is one pixel wide and smoothed; across it, the darkest pixel is close to the link colour.
    const wxColour normal = ToWxColour(qxDiagramObject::LinkColour(0));
    int closest = 3 * 255;
    for (int dy = -3; dy <= 3; ++dy)
    {
        const wxColour c = Pixel(image, 317, 199 + dy);
        closest = std::min(closest, std::abs(c.Red() - normal.Red()) + std::abs(c.Green() - normal.Green()) +
                                        std::abs(c.Blue() - normal.Blue()));
    }
    EXPECT_LT(closest, 160);
    // Off the link there is only the background.
    EXPECT_EQ(Pixel(image, 317, 230), *wxWHITE);

    // The editor as the user sees it, read back from the X server: the canvas shows the same diagram at the
    // same place, and the picture is kept (in the test's folder, or where MORVANE_EDITOR_SCREENSHOT says).
    wxFrame& frame = *App().GetMainFrame();
    frame.Raise();
    view.GetCanvas()->Refresh();
    view.GetCanvas()->Update();
    Settle();
    const wxRect area = frame.GetScreenRect();
    wxBitmap shotBitmap(area.GetSize(), 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(shotBitmap);
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    const wxImage shot = shotBitmap.ConvertToImage();
    const wxPoint canvas = view.GetCanvas()->GetScreenPosition() - area.GetPosition();
    EXPECT_EQ(Pixel(shot, canvas.x + 190, canvas.y + 150), wxColour(128, 0, 0));
    EXPECT_EQ(Pixel(shot, canvas.x + 540, canvas.y + 280), wxColour(255, 155, 155));
    EXPECT_EQ(Pixel(shot, canvas.x + 190, canvas.y + 104), wxColour(0, 0, 100));
    wxImage::AddHandler(new wxPNGHandler);
    const char* const keep = std::getenv("MORVANE_EDITOR_SCREENSHOT");
    const fs::path file = keep != nullptr ? fs::path(keep) : m_folder / "Editor.png";
    EXPECT_TRUE(shot.SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG));
}

TEST_F(qxEditorWindowTest, SaveOpenAndTheRecentListSurviveInTheConfiguration)
{
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    qxMissionView& view = ViewOf(*doc);
    PressTool(kTimeTool);
    Click(view, 320, 80);
    PressTool(kNormalLinkTool);
    Drag(view, {128, 104}, {380, 94});
    // An unlinked node: the save warns and, answered with Yes, goes ahead without it.
    PressTool(kTimeTool);
    Click(view, 320, 300);
    ASSERT_EQ(doc->GetCore()->GetNodes().size(), 3u);

    const wxString path = (m_folder / "Saved.qxScript").string();
    m_dialogs.messages.clear();
    m_dialogs.answers = {wxID_YES, wxID_OK};
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_EQ(m_dialogs.messages.size(), 2u);
    EXPECT_TRUE(m_dialogs.messages[0].Contains("Time Trigger"));
    EXPECT_EQ(m_dialogs.messages[1], "Mission saved");
    EXPECT_FALSE(doc->IsModified());
    // Saving again under another name (what Save As does once the name is chosen) writes the same bytes.
    const wxString copy = (m_folder / "Copy.qxScript").string();
    m_dialogs.answers = {wxID_YES, wxID_OK};
    ASSERT_TRUE(doc->OnSaveDocument(copy));
    EXPECT_EQ(fs::file_size(path.ToStdString()), fs::file_size(copy.ToStdString()));
    // A refused answer to the warning saves nothing.
    m_dialogs.answers = {wxID_NO};
    EXPECT_FALSE(doc->OnSaveDocument((m_folder / "Never.qxScript").string()));
    EXPECT_FALSE(fs::exists(m_folder / "Never.qxScript"));
    // A write that fails says why, claims no success and keeps the edits marked.
    doc->Modify(true);
    m_dialogs.messages.clear();
    m_dialogs.answers = {wxID_YES, wxID_OK};
    EXPECT_FALSE(doc->OnSaveDocument((m_folder / "Missing" / "Lost.qxScript").string()));
    ASSERT_EQ(m_dialogs.messages.size(), 2u);
    EXPECT_TRUE(m_dialogs.messages[1].Contains("could not be saved"));
    EXPECT_TRUE(doc->IsModified());

    wxDocManager& manager = *App().GetDocManager();
    auto* const opened = static_cast<qxMissionDocument*>(manager.CreateDocument(path, wxDOC_SILENT));
    ASSERT_NE(opened, nullptr);
    Settle();
    EXPECT_EQ(opened->GetCore()->GetNodes().size(), 2u);
    EXPECT_FALSE(opened->IsModified());

    // Not a mission: refused with a message, no document.
    const fs::path junk = m_folder / "Junk.qxScript";
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        std::fputs("not a mission", f);
        std::fclose(f);
    }
    m_dialogs.messages.clear();
    const size_t before = manager.GetDocumentsVector().size();
    EXPECT_EQ(manager.CreateDocument(junk.string(), wxDOC_SILENT), nullptr);
    EXPECT_EQ(manager.GetDocumentsVector().size(), before);
    ASSERT_FALSE(m_dialogs.messages.empty());
    EXPECT_TRUE(m_dialogs.messages.back().Contains("not a mission file"));

    // The recent list holds the opened file and persists through the configuration file.
    ASSERT_GE(manager.GetHistoryFilesCount(), 1u);
    EXPECT_EQ(manager.GetHistoryFile(0), path);
    const wxString configPath = (m_folder / "Recent.conf").string();
    {
        wxFileConfig config("Morvane", "Stravon", configPath);
        manager.FileHistorySave(config);
    }
    wxFileConfig reread("Morvane", "Stravon", configPath);
    wxFileHistory history(4);
    history.Load(reread);
    ASSERT_GE(history.GetCount(), 1u);
    EXPECT_EQ(history.GetHistoryFile(0), path);
}

TEST_F(qxEditorWindowTest, SettingsDialogRefusesBadNumbersAndKeepsItsValues)
{
    qxSettingsForm form;
    form.caption = u"Time Trigger";
    form.group = u"Settings:";
    const auto field = [](int32_t control, const char16_t* label, qxSettingsField::Kind kind) {
        qxSettingsField f;
        f.control = control;
        f.label = label;
        f.kind = kind;
        return f;
    };
    form.fields = {field(1001, u"Delay:", qxSettingsField::Kind::Float),
                   field(1002, u"Count", qxSettingsField::Kind::Int), field(1003, u"Name", qxSettingsField::Kind::Text),
                   field(1004, u"On", qxSettingsField::Kind::Check)};
    form.fields[0].floatValue = 2.5f;
    form.fields[1].intValue = 7;
    form.fields[2].text = u"name";
    form.fields[3].intValue = 1;

    qxSettingsDialog dialog(App().GetMainFrame(), form);
    ASSERT_TRUE(dialog.TransferDataToWindow());
    auto* const number = dynamic_cast<wxTextCtrl*>(dialog.FindFieldControl(1001));
    auto* const count = dynamic_cast<wxTextCtrl*>(dialog.FindFieldControl(1002));
    auto* const text = dynamic_cast<wxTextCtrl*>(dialog.FindFieldControl(1003));
    auto* const check = dynamic_cast<wxCheckBox*>(dialog.FindFieldControl(1004));
    ASSERT_TRUE(number && count && text && check);
    EXPECT_EQ(number->GetValue(), "2.5");
    EXPECT_EQ(count->GetValue(), "7");
    EXPECT_EQ(text->GetValue(), "name");
    EXPECT_TRUE(check->GetValue());

    const struct
    {
        const char* number;
        const char* count;
        const char* message;
    } refused[] = {{"abc", "7", "Delay: Please enter a number."},
                   {"1.5", "2.5", "Count: Please enter an integer."},
                   {"", "7", "Delay: Please enter a number."}};
    for (const auto& c : refused)
    {
        number->ChangeValue(c.number);
        count->ChangeValue(c.count);
        m_dialogs.messages.clear();
        EXPECT_FALSE(dialog.Validate()) << c.number << " " << c.count;
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0], c.message);
        EXPECT_EQ(form.fields[0].floatValue, 2.5f);
        EXPECT_EQ(form.fields[1].intValue, 7);
    }
    number->ChangeValue(" 0.25 ");
    count->ChangeValue("-3");
    text->ChangeValue("other");
    check->SetValue(false);
    ASSERT_TRUE(dialog.Validate());
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(form.fields[0].floatValue, 0.25f);
    EXPECT_EQ(form.fields[1].intValue, -3);
    EXPECT_EQ(form.fields[2].text, qxString(u"other"));
    EXPECT_EQ(form.fields[3].intValue, 0);

    // Through the user interface: Cancel leaves the form as it was, OK takes the shown values.
    qxWindowUserInterface ui;
    m_dialogs.answers = {wxID_CANCEL};
    EXPECT_FALSE(ui.RunSettings(form));
    EXPECT_EQ(form.fields[0].floatValue, 0.25f);
    m_dialogs.answers = {wxID_OK};
    EXPECT_TRUE(ui.RunSettings(form));
}

TEST_F(qxEditorWindowTest, OperatorsArePickedFromAListAndNamesTheFileKeepsAsBytesMustBeAscii)
{
    qxWindowUserInterface ui;
    // A stored operator without a text shows as "==" among the seven; the user picks "<=".
    qxEditCountTrigger count;
    count.operation = 9;
    m_dialogs.onShow = [](wxDialog& dialog) {
        ASSERT_TRUE(dialog.TransferDataToWindow());
        auto* const mode = dynamic_cast<wxChoice*>(dialog.FindWindow(qxEditCountTrigger::kModeControl));
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->GetCount(), 7u);
        EXPECT_EQ(mode->GetSelection(), 0);
        EXPECT_EQ(mode->GetString(2), "<");
        mode->SetSelection(4);
        ASSERT_TRUE(dialog.Validate());
        ASSERT_TRUE(dialog.TransferDataFromWindow());
    };
    m_dialogs.answers = {wxID_OK};
    EXPECT_TRUE(count.EditSettings(ui));
    EXPECT_EQ(count.operation, 4);
    EXPECT_EQ(count.summaryLines.GetLine(0), qxString(u"Operation: <="));

    // An accented script name is refused with a message and the dialog stays open; a plain one is taken.
    qxEditScriptLink link;
    m_dialogs.messages.clear();
    m_dialogs.onShow = [this](wxDialog& dialog) {
        ASSERT_TRUE(dialog.TransferDataToWindow());
        auto* const name = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(qxEditScriptLink::kNameControl));
        ASSERT_NE(name, nullptr);
        name->ChangeValue(wxString::FromUTF8("Niveau\xC3\xA9t\xC3\xA9"));
        EXPECT_FALSE(dialog.Validate());
        ASSERT_EQ(m_dialogs.messages.size(), 2u);
        EXPECT_EQ(m_dialogs.messages[1], "Please use only ASCII characters (no accents or symbols).");
        name->ChangeValue("Level2");
        ASSERT_TRUE(dialog.Validate());
        ASSERT_TRUE(dialog.TransferDataFromWindow());
    };
    m_dialogs.answers = {wxID_OK};
    EXPECT_TRUE(link.EditSettings(ui));
    EXPECT_EQ(link.scriptName, qxString(u"Level2"));
    EXPECT_EQ(link.summaryLines.GetLine(0), qxString(u"Level2"));
}

TEST_F(qxEditorWindowTest, NamesTakeTypedTextTrackBarsStoreOnlyWhenMovedAndUnknownChoicesAreKept)
{
    qxWindowUserInterface ui;
    // The car type: an edit box with the folder's types as suggestions; a name in no file is taken as typed.
    qxEditCreateCarTrigger car;
    car.carType = u"taxi";
    m_dialogs.onShow = [](wxDialog& dialog) {
        ASSERT_TRUE(dialog.TransferDataToWindow());
        auto* const type = dynamic_cast<wxComboBox*>(dialog.FindWindow(qxEditCreateCarTrigger::kTypeControl));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetValue(), "taxi");
        type->ChangeValue("Hovercraft");
        ASSERT_TRUE(dialog.Validate());
        ASSERT_TRUE(dialog.TransferDataFromWindow());
    };
    m_dialogs.answers = {wxID_OK};
    EXPECT_TRUE(car.EditSettings(ui));
    EXPECT_EQ(car.carType, qxString(u"Hovercraft"));

    // A damage type from a file that names none shows no choice and is kept.
    qxEditHurtEntity hurt;
    hurt.damageType = 7;
    m_dialogs.onShow = [](wxDialog& dialog) {
        ASSERT_TRUE(dialog.TransferDataToWindow());
        auto* const type = dynamic_cast<wxChoice*>(dialog.FindWindow(qxEditHurtEntity::kTypeControl));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetCount(), 4u);
        EXPECT_EQ(type->GetSelection(), wxNOT_FOUND);
        ASSERT_TRUE(dialog.Validate());
        ASSERT_TRUE(dialog.TransferDataFromWindow());
    };
    m_dialogs.answers = {wxID_OK};
    EXPECT_TRUE(hurt.EditSettings(ui));
    EXPECT_EQ(hurt.damageType, 7);

    // The volume: the nearest position; confirming untouched keeps the volume, a moved slider stores its own.
    qxEditPlayMusic music;
    for (const int moveTo : {-1, 55})
    {
        music.volume = 0.999f;
        m_dialogs.onShow = [moveTo](wxDialog& dialog) {
            ASSERT_TRUE(dialog.TransferDataToWindow());
            auto* const volume = dynamic_cast<wxSlider*>(dialog.FindWindow(qxEditPlayMusic::kVolumeControl));
            ASSERT_NE(volume, nullptr);
            EXPECT_EQ(volume->GetMin(), 0);
            EXPECT_EQ(volume->GetMax(), 100);
            EXPECT_EQ(volume->GetValue(), 100);
            if (moveTo >= 0)
                volume->SetValue(moveTo);
            ASSERT_TRUE(dialog.Validate());
            ASSERT_TRUE(dialog.TransferDataFromWindow());
        };
        m_dialogs.answers = {wxID_OK};
        EXPECT_TRUE(music.EditSettings(ui));
        EXPECT_EQ(music.volume, moveTo >= 0 ? 0.55f : 0.999f);
    }

    // A field of view left as shown keeps its radians bit for bit; a typed one goes through single precision.
    qxEditCreateCameraTrigger camera;
    m_dialogs.onShow = [](wxDialog& dialog) {
        ASSERT_TRUE(dialog.TransferDataToWindow());
        auto* const start = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(qxEditCreateCameraTrigger::kStartFovControl));
        auto* const end = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(qxEditCreateCameraTrigger::kEndFovControl));
        ASSERT_TRUE(start && end);
        EXPECT_EQ(start->GetValue(), "75");
        end->ChangeValue("90");
        ASSERT_TRUE(dialog.Validate());
        ASSERT_TRUE(dialog.TransferDataFromWindow());
    };
    m_dialogs.answers = {wxID_OK};
    EXPECT_TRUE(camera.EditSettings(ui));
    EXPECT_EQ(camera.fovA, qxCreateCamera::kDefaultFov);
    EXPECT_EQ(camera.fovB, 1.5707964f);
}

TEST_F(qxEditorWindowTest, TheMissionDialogNamesTheKeyItRefusesAndFitsAScreenOf768Rows)
{
    qxWindowUserInterface ui;
    qxEditMission mission;
    int height = 0;
    m_dialogs.onShow = [&height](wxDialog& dialog) {
        ASSERT_TRUE(dialog.TransferDataToWindow());
        height = dialog.GetSize().y;
        auto* const name = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(qxEditMission::kNameControl));
        ASSERT_NE(name, nullptr);
        // A name typed where the key of the name goes.
        name->ChangeValue("First mission");
        EXPECT_FALSE(dialog.Validate());
        name->ChangeValue("9200");
        ASSERT_TRUE(dialog.Validate());
        ASSERT_TRUE(dialog.TransferDataFromWindow());
    };
    m_dialogs.messages.clear();
    EXPECT_TRUE(mission.EditSettings(ui));
    ASSERT_EQ(m_dialogs.messages.size(), 2u);
    EXPECT_EQ(m_dialogs.messages[1], "Name key: Please enter an integer.");
    EXPECT_EQ(mission.nameKey, 9200);
    // The whole dialog on a 1024 x 768 screen, with room for a window manager's title bar and a panel.
    EXPECT_LE(height, 700);
}

TEST_F(qxEditorWindowTest, TeamListsChooseSeveralCarsAndNotesTakeSeveralLines)
{
    qxWindowUserInterface ui;
    // Names no car file holds are offered, chosen; the user drops one and ticks a second team.
    qxEditMission mission;
    mission.teams = {{0, 5, {u"Hovercraft", u"Zeppelin"}}};
    m_dialogs.onShow = [](wxDialog& dialog) {
        ASSERT_TRUE(dialog.TransferDataToWindow());
        auto* const red = dynamic_cast<wxListBox*>(dialog.FindWindow(qxEditMission::kTeamCarControls[0]));
        auto* const blue = dynamic_cast<wxCheckBox*>(dialog.FindWindow(qxEditMission::kTeamControls[1]));
        auto* const ai = dynamic_cast<wxChoice*>(dialog.FindWindow(qxEditMission::kAIModeControl));
        ASSERT_TRUE(red && blue && ai);
        EXPECT_TRUE(red->HasMultipleSelection());
        const int hovercraft = red->FindString("Hovercraft", true);
        const int zeppelin = red->FindString("Zeppelin", true);
        ASSERT_NE(hovercraft, wxNOT_FOUND);
        ASSERT_NE(zeppelin, wxNOT_FOUND);
        wxArrayInt chosen;
        EXPECT_EQ(red->GetSelections(chosen), 2);
        EXPECT_TRUE(red->IsSelected(hovercraft));
        EXPECT_TRUE(red->IsSelected(zeppelin));
        EXPECT_EQ(ai->GetStringSelection(), "Equal Class");
        red->Deselect(hovercraft);
        blue->SetValue(true);
        ai->SetSelection(0);
        ASSERT_TRUE(dialog.Validate());
        ASSERT_TRUE(dialog.TransferDataFromWindow());
    };
    m_dialogs.answers = {wxID_OK};
    EXPECT_TRUE(mission.EditSettings(ui));
    ASSERT_EQ(mission.teams.size(), 2u);
    ASSERT_EQ(mission.teams[0].cars.size(), 1u);
    EXPECT_EQ(mission.teams[0].cars[0], qxString(u"Zeppelin"));
    EXPECT_EQ(mission.teams[1].team, 1);
    EXPECT_EQ(mission.aiMode, 0);

    // The note's box shows one line per line of the file and gives the file its "\r\n" back.
    qxEditTextNote note;
    note.text = u"One\r\nTwo";
    m_dialogs.onShow = [](wxDialog& dialog) {
        ASSERT_TRUE(dialog.TransferDataToWindow());
        auto* const text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(qxEditTextNote::kTextControl));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->IsMultiLine());
        EXPECT_EQ(text->GetNumberOfLines(), 2);
        EXPECT_EQ(text->GetValue(), "One\nTwo");
        text->ChangeValue("One\nTwo\nThree");
        ASSERT_TRUE(dialog.Validate());
        ASSERT_TRUE(dialog.TransferDataFromWindow());
    };
    m_dialogs.answers = {wxID_OK};
    EXPECT_TRUE(note.EditSettings(ui));
    EXPECT_EQ(note.text, qxString(u"One\r\nTwo\r\nThree"));
    EXPECT_EQ(note.summaryLines.GetLine(0), qxString(u"One Two Three"));

    // Breaks another tool wrote go through the real box and back unchanged when the text is not edited.
    for (const char16_t* stored : {u"Old\rMac", u"Lone\nbreak", u"Tab\there\r\n"})
    {
        note.text = stored;
        m_dialogs.onShow = [](wxDialog& dialog) {
            ASSERT_TRUE(dialog.TransferDataToWindow());
            ASSERT_TRUE(dialog.Validate());
            ASSERT_TRUE(dialog.TransferDataFromWindow());
        };
        m_dialogs.answers = {wxID_OK};
        EXPECT_TRUE(note.EditSettings(ui));
        EXPECT_EQ(note.text, qxString(stored)) << ToUtf8(stored);
    }
}

TEST_F(qxEditorWindowTest, SavingAMissionWithANodeOnlyTheEditorMakesAsksFirst)
{
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    qxEditDocument& core = *doc->GetCore();
    // The near event, placed from its tool and reached from the mission.
    std::unique_ptr<qxEditNode> near =
        App().GetEditor()->GetTools().GetFactory(kNearEventTool)->CreateDetached(&core.GetServices());
    near->SetRect({300, 100, 450, 137});
    const int32_t handle = [&] {
        qxEditNode& added = *near;
        core.AddNode(std::move(near));
        return added.GetRuntimeHandle();
    }();
    core.GetMissionRoot()->targets.push_back(handle);

    const fs::path path = m_folder / "Near.qxScript";
    m_dialogs.messages.clear();
    m_dialogs.answers = {wxID_NO};
    EXPECT_FALSE(doc->OnSaveDocument(path.string()));
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_TRUE(m_dialogs.messages[0].Contains("The game cannot load a mission holding these nodes"));
    EXPECT_TRUE(m_dialogs.messages[0].Contains("\nNear Event\n"));
    EXPECT_FALSE(fs::exists(path));
    // The editor reads it back, so the user may keep it.
    m_dialogs.answers = {wxID_YES, wxID_OK};
    EXPECT_TRUE(doc->OnSaveDocument(path.string()));
    EXPECT_TRUE(fs::exists(path));
}

// A car file the game reads: three forward gears and a short torque curve, of the mass given.
std::vector<uint8_t> CarFileOfMass(float mass)
{
    qxCarSettings s;
    s.displayNameKey = 77;
    s.gearRatios = {-3.5f, 0.0f, 3.2f, 2.1f, 1.4f};
    s.forwardGears = 3;
    s.differentialRatio = 3.7f;
    s.transmissionEfficiency = 0.85f;
    s.torqueCurve = {120.0f, 180.0f, 240.0f};
    s.mass = mass;
    s.trafficWeight = 2;
    s.steeringAngle = 0.6f;
    qxMemoryWriter out;
    WriteCarTypeFile(out, s);
    return out.Bytes();
}

std::vector<uint8_t> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game folder of a test: current and the only file source while the object lives.
class qxCarFolder
{
  public:
    explicit qxCarFolder(const fs::path& path) : m_previous(fs::current_path())
    {
        fs::create_directories(path / "Vehicles");
        fs::current_path(path);
        RemoveAllFileSources();
        MountGameFolder();
    }
    ~qxCarFolder()
    {
        RemoveAllFileSources();
        fs::current_path(m_previous);
    }

  private:
    fs::path m_previous;
};

TEST_F(qxEditorWindowTest, TheCarSettingsWindowSwitchesCarsSavesTheFileAndRefusesWhatTheGameCouldNotUse)
{
    const fs::path game = m_folder / "game";
    qxCarFolder folder(game);
    const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(game / "Vehicles" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("Alpha.QXC", CarFileOfMass(1000.0f));
    write("Bravo.QXC", CarFileOfMass(2000.0f));
    qxCarTypeTable table{qxCarTypeServices{}};
    table.LoadCarTypes(true);
    ASSERT_EQ(table.GetCount(), 2);
    qxWindowUserInterface ui;

    wxWeakRef<qxCarSettingsDialog> dialog = new qxCarSettingsDialog(App().GetMainFrame(), table, ui);
    dialog->Show();
    Settle();
    wxChoice& cars = *dialog->GetCarBox();
    ASSERT_EQ(cars.GetCount(), 2u);
    EXPECT_EQ(cars.GetString(1), "Bravo");
    EXPECT_EQ(cars.GetSelection(), 0);
    wxTextCtrl& mass = *dialog->FindFieldBox(1126);
    wxTextCtrl& steering = *dialog->FindFieldBox(1132);
    wxTextCtrl& gears = *dialog->FindFieldBox(1122);
    wxTextCtrl& torque = *dialog->FindFieldBox(1102);
    EXPECT_EQ(mass.GetValue(), "1000");
    EXPECT_EQ(gears.GetValue(), "-3.500\n0.000\n3.200\n2.100\n1.400");
    EXPECT_EQ(torque.GetNumberOfLines(), 3);

    const auto choose = [&](int index) {
        cars.SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, cars.GetId());
        event.SetEventObject(&cars);
        event.SetInt(index);
        cars.ProcessWindowEvent(event);
    };
    const auto press = [&](int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog->FindWindow(id));
        dialog->FindWindow(id)->ProcessWindowEvent(event);
    };

    // Alpha's edit stays with Alpha when Bravo is shown, and comes back with it.
    steering.ChangeValue("0.25");
    choose(1);
    EXPECT_EQ(mass.GetValue(), "2000");
    EXPECT_EQ(steering.GetValue(), "0.6");
    EXPECT_EQ(table.GetType(0)->settings.steeringAngle, 0.25f);

    // A gear list of two ratios (typed with a final break) is refused: a message, Bravo still shown, nothing kept.
    m_dialogs.messages.clear();
    gears.ChangeValue("1.5\n2\n");
    mass.ChangeValue("2100");
    choose(0);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_TRUE(m_dialogs.messages[0].Contains("three ratios or more"));
    EXPECT_EQ(cars.GetSelection(), 1);
    EXPECT_EQ(table.GetType(1)->settings.mass, 2000.0f);
    EXPECT_EQ(table.GetType(1)->settings.forwardGears, 3);

    // Saved: Bravo's own file, read back by the game as the record stands; Alpha's file is untouched.
    gears.ChangeValue("-3\n0\n2.5\n1.5\n1\n");
    torque.ChangeValue("100\n123.6\n");
    m_dialogs.messages.clear();
    press(qxCarSettingsDialog::kSaveButton);
    EXPECT_TRUE(m_dialogs.messages.empty());
    EXPECT_EQ(torque.GetValue(), "100\n124");
    qxCarType reread;
    reread.Load(u"Bravo.QXC", true, qxCarTypeServices{});
    EXPECT_EQ(reread.settings, table.GetType(1)->settings);
    EXPECT_EQ(reread.settings.forwardGears, 3);
    EXPECT_EQ(reread.settings.mass, 2100.0f);
    EXPECT_EQ(FileBytes(game / "Vehicles" / "Alpha.QXC"), CarFileOfMass(1000.0f));

    // The window as the user sees it, read back from the X server; kept where MORVANE_CAR_SETTINGS_SCREENSHOT
    // says (else in the test's folder).
    dialog->Raise();
    dialog->Refresh();
    dialog->Update();
    Settle();
    const wxRect area = dialog->GetScreenRect();
    wxBitmap shotBitmap(area.GetSize(), 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(shotBitmap);
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    wxImage::AddHandler(new wxPNGHandler);
    const char* const keep = std::getenv("MORVANE_CAR_SETTINGS_SCREENSHOT");
    const fs::path file = keep != nullptr ? fs::path(keep) : m_folder / "CarSettings.png";
    EXPECT_TRUE(shotBitmap.ConvertToImage().SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG));

    // Closing with a mass the game cannot simulate: said, and the window stays; once mended it closes and goes.
    mass.ChangeValue("0");
    m_dialogs.messages.clear();
    press(qxCarSettingsDialog::kCloseButton);
    Settle();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_TRUE(m_dialogs.messages[0].Contains("could not use these settings"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(table.GetType(1)->settings.mass, 2100.0f);
    mass.ChangeValue("2200");
    press(qxCarSettingsDialog::kCloseButton);
    Settle();
    EXPECT_FALSE(dialog);
    EXPECT_EQ(table.GetType(1)->settings.mass, 2200.0f);
    // Closing writes nothing.
    EXPECT_EQ(reread.settings.mass, 2100.0f);
    qxCarType again;
    again.Load(u"Bravo.QXC", true, qxCarTypeServices{});
    EXPECT_EQ(again.settings.mass, 2100.0f);
}

TEST_F(qxEditorWindowTest, WithoutCarTypesTheCarSettingsWindowShowsNothingAndTheMenuOpensIt)
{
    qxCarFolder folder(m_folder / "empty");
    qxCarTypeTable table{qxCarTypeServices{}};
    table.LoadCarTypes(true);
    qxWindowUserInterface ui;
    wxWeakRef<qxCarSettingsDialog> dialog = new qxCarSettingsDialog(App().GetMainFrame(), table, ui);
    EXPECT_EQ(dialog->GetCarBox()->GetCount(), 0u);
    EXPECT_FALSE(dialog->FindWindow(qxCarSettingsDialog::kSaveButton)->IsEnabled());
    EXPECT_EQ(dialog->FindFieldBox(1126)->GetValue(), "");
    dialog->Close();
    Settle();
    EXPECT_FALSE(dialog);

    // The mission menu's command is enabled and opens a window of the editor's car types.
    qxMissionDocument* const doc = NewMission();
    ASSERT_NE(doc, nullptr);
    auto* const frame = dynamic_cast<wxFrame*>(ViewOf(*doc).GetFrame());
    ASSERT_NE(frame, nullptr);
    wxUpdateUIEvent update(kCarSettingsCommand);
    update.SetEventObject(frame);
    frame->ProcessWindowEvent(update);
    EXPECT_TRUE(update.GetEnabled());
    const auto openWindows = [] {
        int count = 0;
        for (const wxWindow* const window : wxTopLevelWindows)
            count += dynamic_cast<const qxCarSettingsDialog*>(window) != nullptr ? 1 : 0;
        return count;
    };
    wxCommandEvent command(wxEVT_MENU, kCarSettingsCommand);
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
    frame->ProcessWindowEvent(command);
    Settle();
    EXPECT_EQ(openWindows(), 2);
    std::vector<wxWindow*> open;
    for (wxWindow* const window : wxTopLevelWindows)
    {
        if (dynamic_cast<qxCarSettingsDialog*>(window) != nullptr)
            open.push_back(window);
    }
    for (wxWindow* const window : open)
        window->Close();
    Settle();
    EXPECT_EQ(openWindows(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The editor starts as the program starts it, with no mission named; its configuration goes to a folder of
    // the test's own.
    const std::string config =
        (fs::path(::testing::TempDir()) / ("editor-config-" + std::to_string(::getpid()))).string();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // It starts in a game folder of the test's own, whose missions are in "scripts" (the letter case the disk has).
    const fs::path game = fs::path(::testing::TempDir()) / ("editor-game-" + std::to_string(::getpid()));
    fs::create_directories(game / "scripts");
    const fs::path started = fs::current_path();
    fs::current_path(game);
    int wxArgc = 2;
    char program[] = "morvane";
    char editorSwitch[] = "-ME";
    char* wxArgv[] = {program, editorSwitch, nullptr};
    AbortOnFailedCheck();
    wxApp::SetInstance(new qxEditorApp);
    if (!wxEntryStart(wxArgc, wxArgv))
        return 1;
    // Messages wxWidgets logs go to the test's output, not into dialogs.
    std::unique_ptr<wxLog>(wxLog::SetActiveTarget(new wxLogStderr)).reset();
    if (!wxTheApp->CallOnInit())
        return 1;
    const int result = RUN_ALL_TESTS();
    // The frame goes first, as when the user closes it, then the editor behind it.
    delete static_cast<qxEditorApp*>(wxTheApp)->GetMainFrame();
    wxTheApp->OnExit();
    wxEntryCleanup();
    fs::remove_all(config);
    fs::current_path(started);
    fs::remove_all(game);
    return result;
}

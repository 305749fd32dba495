// qxPaletteWindow: the palette's controls over the palette state.
#include "editor/windows/qxPaletteWindow.h"

#include "editor/diagram/qxToolPalette.h"
#include "editor/nodes/qxToolTable.h"
#include "editor/windows/qxDcPainter.h"
#include "editor/windows/qxEditorFrames.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/tglbtn.h>

#include <iterator>

namespace
{

// The spare button stands in one group among the tools; it is not a tool.
constexpr int32_t kSpare = -1;

struct qxPaletteGroup
{
    const char* caption;
    std::initializer_list<int32_t> tools;
};

// The palette layout: each group's tools in the order they are shown.
const qxPaletteGroup kGroups[] = {
    {"Edit/Select:", {1, 4, 2, 5, 3}},
    {"Helpers:", {6, kSpare}},
    {"Basic", {9, 16, 14, 48, 15, 7, 8, 11, 12, 10}},
    {"Multiplayer", {55, 56, 58}},
    {"Spawn", {49, 50, 51, 52, 53}},
    {"Script:", {54, 38, 37}},
    {"Car:", {17, 19, 20, 39, 40}},
    {"Character:", {44, 45, 46}},
    {"Ped", {29, 30}},
    {"Player", {18, 61}},
    {"Entity:", {25, 43, 28, 57}},
    {"Volume:", {13, 36, 26, 27, 34}},
    {"HUD:", {33, 24, 42, 31, 41, 22, 23, 47, 35}},
    {"Whatever", {21, 32, 59, 62, 60, 63}},
};

constexpr int kColumns = 2;

// The palette's scrolled area. The window system gives the focus back to the last focused button (the current
// tool) whenever the palette becomes active, as the click that picks another tool does; scrolled to it, the area
// would move that click onto whatever button then lies under the pointer. The area keeps its place instead.
class qxPaletteScroller : public wxScrolledWindow
{
  public:
    explicit qxPaletteScroller(wxWindow* parent)
        : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL)
    {
    }

  protected:
    bool ShouldScrollToChildOnFocus(wxWindow*) override { return false; }
};

} // namespace

qxPaletteWindow::qxPaletteWindow(wxWindow* parent, const qxToolTable& tools, qxToolPalette& palette)
    : wxMiniFrame(parent, wxID_ANY, "Mission editor", wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW),
      m_tools(tools), m_palette(palette)
{
    auto* const scroller = new qxPaletteScroller(this);
    auto* const column = new wxBoxSizer(wxVERTICAL);

    auto* const view = new wxStaticBoxSizer(wxHORIZONTAL, scroller, "View:");
    wxArrayString zooms;
    for (const char16_t* item : qxToolPalette::kZoomItems)
        zooms.Add(ToWxString(item));
    m_zoomBox = new wxComboBox(view->GetStaticBox(), kZoomBoxId, "80", wxDefaultPosition, wxDefaultSize, zooms);
    view->Add(m_zoomBox, 1, wxALL, 2);
    auto* const more =
        new wxButton(view->GetStaticBox(), kZoomMoreId, "+", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    more->SetToolTip("Zoom More");
    more->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_palette.ZoomMore(); });
    view->Add(more, 0, wxALL, 2);
    auto* const less =
        new wxButton(view->GetStaticBox(), kZoomLessId, "-", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    less->SetToolTip("Zoom Less");
    less->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_palette.ZoomLess(); });
    view->Add(less, 0, wxALL, 2);
    column->Add(view, 0, wxEXPAND | wxALL, 2);

    for (const qxPaletteGroup& group : kGroups)
    {
        auto* const box = new wxStaticBoxSizer(wxVERTICAL, scroller, group.caption);
        auto* const grid = new wxGridSizer(kColumns, wxSize(2, 2));
        for (const int32_t tool : group.tools)
        {
            if (tool == kSpare)
            {
                auto* const spare = new wxToggleButton(box->GetStaticBox(), kSpareId, " ");
                spare->SetToolTip("This button does nothing...");
                spare->Bind(wxEVT_TOGGLEBUTTON, [spare](wxCommandEvent&) { spare->SetValue(false); });
                grid->Add(spare, 0, wxEXPAND);
                continue;
            }
            const qxToolEntry& entry = m_tools.GetEntry(tool);
            auto* const button = new wxToggleButton(box->GetStaticBox(), entry.controlId, ToWxString(entry.label));
            button->SetToolTip(ToWxString(entry.label));
            button->Bind(wxEVT_TOGGLEBUTTON, &qxPaletteWindow::OnToolToggled, this);
            m_buttons[static_cast<size_t>(tool)] = button;
            grid->Add(button, 0, wxEXPAND);
        }
        box->Add(grid, 0, wxEXPAND);
        column->Add(box, 0, wxEXPAND | wxALL, 2);
    }
    scroller->SetSizer(column);
    scroller->SetScrollRate(0, 10);
    const wxSize best = column->GetMinSize();
    SetClientSize(best.x + 20, std::min(best.y, 600));

    // The keys of the mission's commands work with the palette in front too: the palette is where the hand is after
    // picking a tool, and without a window manager the keyboard goes to whichever window the pointer is over.
    // The frame carries them out, as its menu and toolbar do.
    const wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, 'N', wxID_NEW},
                                       {wxACCEL_CTRL, 'O', wxID_OPEN},
                                       {wxACCEL_CTRL, 'S', wxID_SAVE},
                                       {wxACCEL_CTRL, 'P', wxID_PRINT},
                                       {wxACCEL_CTRL, 'R', kRunCommand}};
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
    for (const wxAcceleratorEntry& key : keys)
        Bind(wxEVT_MENU, &qxPaletteWindow::OnFrameCommand, this, key.GetCommand());
    m_zoomBox->Bind(wxEVT_COMBOBOX, &qxPaletteWindow::OnZoomChosen, this);
    m_zoomBox->Bind(wxEVT_TEXT, &qxPaletteWindow::OnZoomTyped, this);
    Bind(wxEVT_CLOSE_WINDOW, &qxPaletteWindow::OnClose, this);
    parent->Bind(wxEVT_SHOW, &qxPaletteWindow::OnFrameShown, this);
    m_palette.onToolChanged = [this] { UpdateToolButtons(); };
    UpdateToolButtons();
}

qxPaletteWindow::~qxPaletteWindow()
{
    m_palette.onToolChanged = nullptr;
    if (wxWindow* const frame = GetParent())
        frame->Unbind(wxEVT_SHOW, &qxPaletteWindow::OnFrameShown, this);
}

void qxPaletteWindow::ShowOverFrame()
{
    if (m_frameOnScreen)
        Show();
    else
        m_showWithFrame = true;
}

void qxPaletteWindow::OnFrameShown(wxShowEvent& event)
{
    event.Skip();
    m_frameOnScreen = event.IsShown();
    if (m_frameOnScreen && m_showWithFrame)
    {
        m_showWithFrame = false;
        Show();
    }
}

void qxPaletteWindow::UpdateToolButtons()
{
    for (size_t tool = 0; tool < m_buttons.size(); ++tool)
    {
        if (m_buttons[tool] != nullptr)
            m_buttons[tool]->SetValue(static_cast<int32_t>(tool) == m_palette.GetCurrentTool());
    }
}

wxToggleButton* qxPaletteWindow::GetToolButton(int32_t tool) const
{
    if (tool < 1 || tool >= static_cast<int32_t>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<size_t>(tool)];
}

void qxPaletteWindow::OnToolToggled(wxCommandEvent& event)
{
    for (size_t tool = 0; tool < m_buttons.size(); ++tool)
    {
        if (m_buttons[tool] != nullptr && m_buttons[tool]->GetId() == event.GetId())
        {
            m_palette.SetCurrentTool(static_cast<int32_t>(tool));
            break;
        }
    }
    // Pressing the current tool's button again leaves it down.
    UpdateToolButtons();
}

void qxPaletteWindow::OnZoomChosen(wxCommandEvent& event)
{
    // The chosen item's text: the box's own text may not show it yet.
    m_palette.ZoomText(FromWxString(event.GetString()));
}

void qxPaletteWindow::OnZoomTyped(wxCommandEvent& event)
{
    m_palette.ZoomText(FromWxString(event.GetString()));
}

void qxPaletteWindow::OnFrameCommand(wxCommandEvent& event)
{
    if (wxWindow* const frame = GetParent())
        frame->GetEventHandler()->ProcessEvent(event);
}

void qxPaletteWindow::OnClose(wxCloseEvent& event)
{
    // The main frame's end destroys the palette; the user's close only hides it.
    if (event.CanVeto())
    {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

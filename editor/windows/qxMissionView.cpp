// qxMissionView: the diagram's window and its wxWidgets view.
#include "editor/windows/qxMissionView.h"

#include "editor/document/qxEditor.h"
#include "editor/document/qxEditorUserInterface.h"
#include "editor/document/qxMissionRun.h"
#include "editor/windows/qxCarSettingsDialog.h"
#include "editor/windows/qxDcPainter.h"
#include "editor/windows/qxEditorFrames.h"
#include "editor/windows/qxMissionDocument.h"
#include "editor/windows/qxPaletteWindow.h"

#include "base/qxFormat.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/docmdi.h>

// Shows a mission's diagram in a scrolled window and turns mouse, key and menu input into calls on
// a controller, which does the editing and the drawing. The canvas passes positions with the
// scroll offset, then has the view carry the core's modified state over to the wxWidgets document.
// Painting runs from the canvas through the view, which applies the zoom, to the controller.
// OnCreate builds frame, canvas and controller in that order, and OnClose takes them apart. The
// canvas can outlive its tie to the view, so its handlers test the view and the controller for
// null.
wxIMPLEMENT_DYNAMIC_CLASS(qxMissionView, wxView);

qxDiagramCanvas::qxDiagramCanvas(wxWindow* parent, qxMissionView& view)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
      m_view(&view)
{
    SetBackgroundColour(*wxWHITE);
    // One scroll unit is 10 pixels both ways; GetScrollOffset multiplies by it to get pixels back.
    SetScrollRate(10, 10);
    Bind(wxEVT_LEFT_DOWN, &qxDiagramCanvas::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &qxDiagramCanvas::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &qxDiagramCanvas::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &qxDiagramCanvas::OnMouse, this);
    Bind(wxEVT_MOTION, &qxDiagramCanvas::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &qxDiagramCanvas::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &qxDiagramCanvas::OnKey, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &qxDiagramCanvas::OnCaptureLost, this);
}

void qxDiagramCanvas::Repaint()
{
    Refresh(false);
}

void qxDiagramCanvas::RepaintRect(const qxIntRect& logical)
{
    if (m_view == nullptr || m_view->GetController() == nullptr)
        return;
    // To device units, rounded outward, less the scroll position; one more pixel covers pen widths.
    const int32_t zoom = m_view->GetController()->GetZoom();
    // At zoom 50 and scroll 30, a left edge of 105 gives 5250 / 100 = 52, less 1 and less 30 = 21;
    // a right edge of 205 gives (10250 + 99) / 100 = 103, plus 1 and less 30 = 74. The 64-bit
    // product keeps large coordinates from overflowing.
    const qxIntPoint scroll = GetScrollOffset();
    const auto down = [zoom](int32_t v) { return static_cast<int>((static_cast<int64_t>(v) * zoom) / 100) - 1; };
    const auto up = [zoom](int32_t v) { return static_cast<int>((static_cast<int64_t>(v) * zoom + 99) / 100) + 1; };
    const wxRect device(wxPoint(down(logical.left) - scroll.x, down(logical.top) - scroll.y),
                        wxPoint(up(logical.right) - scroll.x, up(logical.bottom) - scroll.y));
    RefreshRect(device, false);
}

// The size is in pixels, not scroll units: a width of 2000 makes 200 steps of 10.
void qxDiagramCanvas::SetScrollSize(int32_t width, int32_t height)
{
    SetVirtualSize(width, height);
}

// wxWidgets stacks captures, so a second one would need a second release. The test lets the
// controller ask again without harm to that balance.
void qxDiagramCanvas::CaptureMouse()
{
    if (!HasCapture())
        wxScrolledCanvas::CaptureMouse();
}

// Releasing a capture the window does not hold is an error in wxWidgets, and the system may
// already have taken it away.
void qxDiagramCanvas::ReleaseMouse()
{
    if (HasCapture())
        wxScrolledCanvas::ReleaseMouse();
}

void qxDiagramCanvas::OnDraw(wxDC& dc)
{
    // The scrolled canvas has already moved the context's origin by the scroll position, so the
    // view draws in diagram coordinates.
    if (m_view != nullptr)
        m_view->OnDraw(&dc);
}

qxIntPoint qxDiagramCanvas::GetScrollOffset() const
{
    int unitX = 0;
    int unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxPoint start = GetViewStart();
    // GetViewStart counts scroll units: a start of 12 with 10 pixels a unit is an offset of 120.
    return {start.x * unitX, start.y * unitY};
}

void qxDiagramCanvas::OnMouse(wxMouseEvent& event)
{
    // Skipping lets the toolkit's own mouse handling run as well.
    event.Skip();
    qxDiagramController* const controller = m_view != nullptr ? m_view->GetController() : nullptr;
    if (controller == nullptr)
        return;
    const qxIntPoint client{event.GetX(), event.GetY()};
    const qxIntPoint scroll = GetScrollOffset();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN)
    {
        // The Delete key comes to the window with the focus.
        SetFocus();
        controller->LeftDown(client, scroll, event.ControlDown());
    }
    else if (type == wxEVT_LEFT_UP)
        controller->LeftUp(client, scroll, event.ControlDown());
    else if (type == wxEVT_LEFT_DCLICK)
        controller->DoubleClick(client, scroll);
    else if (type == wxEVT_RIGHT_DOWN)
        controller->RightDown();
    else if (type == wxEVT_MOTION)
        controller->Move(client, scroll, event.LeftIsDown());
    // Runs after each kind of mouse event, since a click, a drag or a double click may have
    // changed the mission.
    m_view->NoteEdits();
}

void qxDiagramCanvas::OnWheel(wxMouseEvent& event)
{
    // The window scrolls by the wheel as well.
    event.Skip();
    if (m_view != nullptr && m_view->GetController() != nullptr)
        m_view->GetController()->Wheel(event.GetWheelRotation());
}

void qxDiagramCanvas::OnKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_DELETE || m_view == nullptr || m_view->GetController() == nullptr)
    {
        // Other keys go on to the default handling, scrolling keys among them; Delete stops here.
        event.Skip();
        return;
    }
    m_view->GetController()->DeleteKey();
    m_view->NoteEdits();
}

void qxDiagramCanvas::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone when this arrives, so the controller is told and nothing is
    // released. wxWidgets requires a window that captures the mouse to handle this event.
    if (m_view != nullptr && m_view->GetController() != nullptr)
        m_view->GetController()->CaptureLost();
}

qxMissionView::~qxMissionView() = default;

qxMissionDocument& qxMissionView::GetMissionDocument() const
{
    return *static_cast<qxMissionDocument*>(GetDocument());
}

bool qxMissionView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    auto& manager = *static_cast<qxMissionDocManager*>(doc->GetDocumentManager());
    wxDocMDIChildFrame* const frame = CreateMissionChildFrame(manager, *doc, *this);
    m_canvas = new qxDiagramCanvas(frame, *this);
    // The core exists by now: qxMissionDocument::OnCreate makes it before calling the base method
    // that creates the view. The controller also needs the canvas, hence the order.
    m_controller =
        std::make_unique<qxDiagramController>(manager.GetEditor(), *GetMissionDocument().GetCore(), *m_canvas);
    SetFrame(frame);
    // Binds the id range from first to last, so the two run commands must stay adjacent in
    // qxEditorCommand; one put between them would land here too.
    Bind(wxEVT_MENU, &qxMissionView::OnRun, this, kRunCommand, kRunSelectionCommand);
    Bind(wxEVT_UPDATE_UI, &qxMissionView::OnUpdateRun, this, kRunCommand, kRunSelectionCommand);
    Bind(wxEVT_MENU, &qxMissionView::OnCarSettings, this, kCarSettingsCommand);
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, kCarSettingsCommand);
    m_controller->UpdateScrollSizes();
    frame->Show();
    if (qxPaletteWindow* const palette = manager.GetPalette())
        palette->ShowOverFrame();
    // Leads to OnActivateView, which does nothing without a controller, so this comes after the
    // controller is made.
    Activate(true);
    return true;
}

void qxMissionView::OnDraw(wxDC* dc)
{
    if (m_controller == nullptr)
        return;
    // The zoom composes with whatever scale the context has already: none on screen, the page's when printing.
    double scaleX = 1.0;
    double scaleY = 1.0;
    dc->GetUserScale(&scaleX, &scaleY);
    // The zoom is a percentage: 50 on a page scale of 4 draws at 4 * 0.5 = 2.
    const double zoom = m_controller->GetZoom() / 100.0;
    dc->SetUserScale(scaleX * zoom, scaleY * zoom);
    qxDcPainter painter(*dc);
    m_controller->Draw(painter);
    // Without this the caller's next use of the context would have the zoom applied twice.
    dc->SetUserScale(scaleX, scaleY);
}

void qxMissionView::OnUpdate(wxView*, wxObject*)
{
    if (m_controller != nullptr)
        m_controller->UpdateScrollSizes();
    if (m_canvas != nullptr)
        m_canvas->Refresh();
}

void qxMissionView::OnActivateView(bool activate, wxView*, wxView*)
{
    // Only the view becoming active takes the palette: deactivation can come after the next view's activation.
    if (activate && m_controller != nullptr)
        m_controller->Activate();
}

void qxMissionView::OnRun(wxCommandEvent& event)
{
    qxEditor& editor = static_cast<qxMissionDocManager*>(GetDocumentManager())->GetEditor();
    qxMissionRun* const run = editor.GetMissionRun();
    // Ctrl+R comes even while the command shows disabled.
    if (run == nullptr || !run->CanRun() || m_controller == nullptr)
        return;
    std::vector<int32_t> roots;
    const bool selection = event.GetId() == kRunSelectionCommand;
    if (selection)
    {
        for (const qxEditNode* const node : m_controller->GetModel().GetSelectedNodes())
        {
            // Selected nodes with no runtime receiver are left out. If none remains, Run still
            // gets a list, an empty one, and not the null that a plain Run passes.
            if (node->GetRuntimeReceiver() != nullptr)
                roots.push_back(node->GetRuntimeHandle());
        }
    }
    qxString error;
    // Run reports failure as -1 and puts the reason in error.
    if (run->Run(*GetMissionDocument().GetCore(), selection ? &roots : nullptr, error) == -1)
        editor.GetUserInterface().ShowMessage(FormatString("The mission could not run: %s", error), u"Stravon",
                                              qxMessageIcon::Error);
}

void qxMissionView::OnCarSettings(wxCommandEvent&)
{
    qxEditor& editor = static_cast<qxMissionDocManager*>(GetDocumentManager())->GetEditor();
    // Modeless and owned by the main window, so that it goes with the editor; it deletes itself when closed.
    auto* const dialog =
        new qxCarSettingsDialog(wxTheApp->GetTopWindow(), editor.GetCarTypeTable(), editor.GetUserInterface());
    dialog->Show();
}

void qxMissionView::OnUpdateRun(wxUpdateUIEvent& event)
{
    const qxMissionRun* const run =
        static_cast<qxMissionDocManager*>(GetDocumentManager())->GetEditor().GetMissionRun();
    event.Enable(run != nullptr && run->CanRun());
}

void qxMissionView::NoteEdits()
{
    qxMissionDocument& document = GetMissionDocument();
    // The qualified call reads the toolkit's own flag. The override is already true once the core
    // is modified, so testing it would keep Modify from being called.
    if (document.GetCore()->IsModified() && !document.wxDocument::IsModified())
        document.Modify(true);
}

bool qxMissionView::OnClose(bool deleteWindow)
{
    // The document closes (asking about edits) with its last view only: closing it under a second window would
    // mark it unmodified while that window still shows the edits.
    if (GetDocument()->GetViewsVector().size() <= 1 && !wxView::OnClose(deleteWindow))
        return false;
    // Past this point the close can no longer be refused; a Cancel at the save question returned
    // above with everything still in place.
    Activate(false);
    // Destroy may delete the frame and its canvas only later, so events can still reach the canvas
    // after the controller has gone.
    if (m_canvas != nullptr)
        m_canvas->DetachView();
    m_controller.reset();
    // With deleteWindow false the frame is left to whoever is closing it.
    if (deleteWindow && GetFrame() != nullptr)
        GetFrame()->Destroy();
    SetFrame(nullptr);
    return true;
}

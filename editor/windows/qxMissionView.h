// qxMissionView: a diagram of one mission in a child frame of the editor: a scrolled canvas that draws the
// diagram at the view's zoom and hands the mouse and the keys to the view's controller, which turns them into
// the graph model's operations by the palette's current tool. Printing draws the same diagram. Inside a game the
// view runs its mission there.
#pragma once

#include "editor/diagram/qxDiagramController.h"
#include "editor/diagram/qxDiagramWindow.h"

#include <wx/docview.h>
#include <wx/scrolwin.h>

#include <memory>

class qxMissionDocument;
class qxMissionView;

class qxDiagramCanvas : public wxScrolledCanvas, public qxDiagramWindow
{
  public:
    qxDiagramCanvas(wxWindow* parent, qxMissionView& view);

    // The view is gone: events from now on do nothing.
    void DetachView() { m_view = nullptr; }

    void Repaint() override;
    void RepaintRect(const qxIntRect& logical) override;
    void SetScrollSize(int32_t width, int32_t height) override;
    void CaptureMouse() override;
    void ReleaseMouse() override;

    // The scroll position in device units.
    qxIntPoint GetScrollOffset() const;

    // The diagram through its view, with the context already moved by the scroll position.
    void OnDraw(wxDC& dc) override;

  private:
    void OnMouse(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    qxMissionView* m_view;
};

class qxMissionView : public wxView
{
  public:
    qxMissionView() = default;
    ~qxMissionView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC* dc) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;

    // Null before OnCreate and after OnClose.
    qxDiagramController* GetController() { return m_controller.get(); }
    qxDiagramCanvas* GetCanvas() { return m_canvas; }
    qxMissionDocument& GetMissionDocument() const;
    // Tells the document about edits the controller made, so its title and close prompt know.
    void NoteEdits();

  protected:
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

  private:
    // Run: the mission from its root; Run Selection: the selected nodes as the roots. Both only inside a game
    // that plays a scripted game.
    void OnRun(wxCommandEvent& event);
    // Opens another car settings window.
    void OnCarSettings(wxCommandEvent& event);
    void OnUpdateRun(wxUpdateUIEvent& event);

    qxDiagramCanvas* m_canvas = nullptr;
    std::unique_ptr<qxDiagramController> m_controller;

    wxDECLARE_DYNAMIC_CLASS(qxMissionView);
};

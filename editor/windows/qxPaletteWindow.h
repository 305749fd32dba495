// qxPaletteWindow: the editor's tool palette, a small window floating over the main frame: the zoom box and its
// two buttons for the active view, and one toggle button per tool in the groups of the palette layout. Exactly
// one tool button is down, the palette's current tool; a right click in a view puts the arrow down again.
// Closing the window hides it; the View menu shows it again. The mission's keys (Ctrl+N, O, S, P, R) work over it.
#pragma once

#include <wx/minifram.h>

#include <array>
#include <cstdint>

class qxToolPalette;
class qxToolTable;
class wxComboBox;
class wxToggleButton;

class qxPaletteWindow : public wxMiniFrame
{
  public:
    // Window ids of the zoom controls and the spare button.
    static constexpr int kZoomBoxId = 1060;
    static constexpr int kZoomMoreId = 1055;
    static constexpr int kZoomLessId = 1057;
    static constexpr int kSpareId = 1067;

    // The table and the palette state must outlive the window.
    qxPaletteWindow(wxWindow* parent, const qxToolTable& tools, qxToolPalette& palette);
    ~qxPaletteWindow() override;

    // Shows the palette at once when its frame is on the screen, else as soon as the frame is. A palette mapped
    // before its frame (the first mission's view comes before the frame shows, and the window toolkit shows a
    // main window only once the window manager has told it its frame's size) is taken by the window manager for
    // a window of its own: stacked below the frame and dropped behind it by every click there.
    void ShowOverFrame();

    // Every tool's button down when it is the current tool, up otherwise.
    void UpdateToolButtons();
    // The button of the tool (1 to 63); null for any other index.
    wxToggleButton* GetToolButton(int32_t tool) const;
    wxComboBox* GetZoomBox() const { return m_zoomBox; }

  private:
    void OnToolToggled(wxCommandEvent& event);
    void OnZoomChosen(wxCommandEvent& event);
    void OnZoomTyped(wxCommandEvent& event);
    // A command of the mission's keys, handed to the main frame.
    void OnFrameCommand(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnFrameShown(wxShowEvent& event);

    const qxToolTable& m_tools;
    qxToolPalette& m_palette;
    std::array<wxToggleButton*, 64> m_buttons{};
    wxComboBox* m_zoomBox = nullptr;
    bool m_frameOnScreen = false;
    bool m_showWithFrame = false;
};

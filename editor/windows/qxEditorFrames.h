// The editor's frames: the main frame (its menu for when no mission is open, the toolbar, the status bar, the
// palette window and the About box) and the child frame of each diagram view with the mission menu. wxGTK shows
// child frames as tabs and the active child's menu bar in the main frame.
#pragma once

#include <wx/docmdi.h>

class qxEditor;
class qxMissionDocManager;
class qxPaletteWindow;

// Commands of the editor's own, above wxWidgets' ids (menu ids stay below 0x7fff).
enum qxEditorCommand
{
    kRunCommand = wxID_HIGHEST + 1,
    kRunSelectionCommand,
    kCarSettingsCommand,
    kToolbarCommand,
    kStatusBarCommand,
    kPaletteCommand,
    kNewWindowCommand
};

class qxMainFrame : public wxDocMDIParentFrame
{
  public:
    // Makes the palette window as well and hands it to the manager.
    qxMainFrame(qxMissionDocManager& manager, qxEditor& editor);

    qxPaletteWindow* GetPalette() const { return m_palette; }

  private:
    void OnAbout(wxCommandEvent& event);
    void OnToggleBar(wxCommandEvent& event);
    void OnShowPalette(wxCommandEvent& event);
    void OnUpdateBar(wxUpdateUIEvent& event);

    qxPaletteWindow* m_palette = nullptr;
};

// A child frame for the view of the document, with the mission menu bar; the view becomes its content.
wxDocMDIChildFrame* CreateMissionChildFrame(qxMissionDocManager& manager, wxDocument& document, wxView& view);

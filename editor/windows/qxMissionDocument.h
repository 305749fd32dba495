// qxMissionDocument: one mission file as a wxWidgets document over the editor's own document: new, open and
// save go through the window-free core, and the modified flag is the core's, so every edit the views make
// counts and closing an edited mission asks first.
//
// qxMissionDocManager: the editor's document manager; it hands the documents and views the editor object and
// keeps a recent-file list of four.
#pragma once

#include "editor/document/qxEditDocument.h"

#include <wx/docview.h>

#include <memory>

class qxEditor;
class qxPaletteWindow;

class qxMissionDocManager : public wxDocManager
{
  public:
    // The editor must outlive the manager.
    explicit qxMissionDocManager(qxEditor& editor);

    qxEditor& GetEditor() { return m_editor; }
    // The palette window, once the main frame has made it; views show it when they open.
    void SetPalette(qxPaletteWindow* palette) { m_palette = palette; }
    qxPaletteWindow* GetPalette() const { return m_palette; }

    // Open, and Save As of a mission never saved, start in the game folder's (the current folder's) "Scripts",
    // where the game and its "LOADSCRIPT" look for missions, when it has one; false when it has none.
    bool StartInScriptsFolder();

    wxFileHistory* OnCreateFileHistory() override;
    // "Mission1", "Mission2", ...
    wxString MakeNewDocumentName() override;

  private:
    qxEditor& m_editor;
    qxPaletteWindow* m_palette = nullptr;
    int m_newMissions = 0;
};

class qxMissionDocument : public wxDocument
{
  public:
    qxMissionDocument() = default;
    ~qxMissionDocument() override;

    // Null until the document manager has made the document.
    qxEditDocument* GetCore() { return m_core.get(); }

    bool OnCreate(const wxString& path, long flags) override;
    bool OnNewDocument() override;
    bool OnSaveDocument(const wxString& path) override;
    // Asks whether to save the changes, under the editor's caption.
    bool OnSaveModified() override;
    bool IsModified() const override;
    void Modify(bool modified) override;

  protected:
    bool DoOpenDocument(const wxString& path) override;
    bool DoSaveDocument(const wxString& path) override;

  private:
    qxMissionDocManager& GetManager() const;
    void ShowMessage(const wxString& text, long style) const;
    // Inside the game a path the user gave relative means the game folder, whatever a dialog did to the current
    // directory; the game's own reads need it there too.
    void RestoreGameDirectory() const;

    std::unique_ptr<qxEditDocument> m_core;

    wxDECLARE_DYNAMIC_CLASS(qxMissionDocument);
};

// qxEditor: the mission editor while it is open: the tool table, the palette's state, the values the game
// world reads (the script manager and selection in use), the pedestrian types the game offers, and the user
// interface the nodes and views talk through. Documents and views are made against it and must be gone before
// it; nothing of it outlives the editor except shared values handed in from outside.
#pragma once

#include "editor/qxEditDocument.h"
#include "editor/qxEditorShared.h"
#include "editor/qxToolPalette.h"
#include "editor/qxToolTable.h"

#include <memory>
#include <vector>

class qxEditorUserInterface;

class qxEditor
{
  public:
    // shared: the values the game world reads, when the game keeps them beyond the editor's life; null: the
    // editor's own.
    explicit qxEditor(qxEditorUserInterface& ui, qxEditorShared* shared = nullptr)
        : m_ui(ui), m_shared(shared != nullptr ? *shared : m_ownShared)
    {
    }

    qxEditor(const qxEditor&) = delete;
    qxEditor& operator=(const qxEditor&) = delete;

    // An empty document (NewMission or Open fills it).
    std::unique_ptr<qxEditDocument> CreateDocument() { return std::make_unique<qxEditDocument>(m_tools, m_shared); }

    const qxToolTable& GetTools() const { return m_tools; }
    qxToolPalette& GetPalette() { return m_palette; }
    qxEditorShared& GetShared() { return m_shared; }
    qxEditorUserInterface& GetUserInterface() { return m_ui; }
    // The folder names under "Pedestrians", in the order the listing gave them, gathered at start-up.
    const std::vector<qxString>& GetPedestrianTypes() const { return m_pedestrianTypes; }
    void SetPedestrianTypes(std::vector<qxString> types) { m_pedestrianTypes = std::move(types); }

  private:
    qxEditorUserInterface& m_ui;
    const qxToolTable m_tools;
    qxToolPalette m_palette;
    qxEditorShared m_ownShared;
    qxEditorShared& m_shared;
    std::vector<qxString> m_pedestrianTypes;
};

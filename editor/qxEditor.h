// qxEditor: the mission editor while it is open: the tool table, the palette's state, the values the game
// world reads (the script manager and selection in use) and the user interface the nodes and views talk
// through. Documents and views are made against it and must be gone before it; nothing of it outlives the
// editor.
#pragma once

#include "editor/qxEditDocument.h"
#include "editor/qxEditorShared.h"
#include "editor/qxToolPalette.h"
#include "editor/qxToolTable.h"

#include <memory>

class qxEditorUserInterface;

class qxEditor
{
  public:
    explicit qxEditor(qxEditorUserInterface& ui) : m_ui(ui) {}

    qxEditor(const qxEditor&) = delete;
    qxEditor& operator=(const qxEditor&) = delete;

    // An empty document (NewMission or Open fills it).
    std::unique_ptr<qxEditDocument> CreateDocument() { return std::make_unique<qxEditDocument>(m_tools, m_shared); }

    const qxToolTable& GetTools() const { return m_tools; }
    qxToolPalette& GetPalette() { return m_palette; }
    qxEditorShared& GetShared() { return m_shared; }
    qxEditorUserInterface& GetUserInterface() { return m_ui; }

  private:
    qxEditorUserInterface& m_ui;
    const qxToolTable m_tools;
    qxToolPalette m_palette;
    qxEditorShared m_shared;
};

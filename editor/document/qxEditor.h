// qxEditor: the mission editor while it is open: the tool table, the palette's state, the values the game
// world reads (the script manager and selection in use), the user interface the nodes and views talk through,
// and inside a game the running of missions in it. Documents and views are made against it and must be gone
// before it; nothing of it outlives the editor except shared values handed in from outside. (The pedestrian types
// are not kept here: the dialogs that offer them read them when they open, qxEditTypeLists.h.)
#pragma once

#include "editor/diagram/qxToolPalette.h"
#include "editor/document/qxEditDocument.h"
#include "editor/document/qxEditorGame.h"
#include "editor/document/qxEditorShared.h"
#include "editor/document/qxMissionRun.h"
#include "editor/nodes/qxToolTable.h"

#include "session/qxGameWorld.h"
#include "vehicles/qxCarTypeTable.h"

#include <memory>
#include <vector>

class qxEditorUserInterface;

class qxEditor
{
  public:
    // shared: the values the game world reads, when the game keeps them beyond the editor's life; null: the
    // editor's own. game: the game the editor runs inside (it must outlive the editor); null alone.
    explicit qxEditor(qxEditorUserInterface& ui, qxEditorShared* shared = nullptr, qxEditorGame* game = nullptr)
        : m_ui(ui), m_shared(shared != nullptr ? *shared : m_ownShared), m_game(game),
          m_run(game != nullptr ? std::make_unique<qxMissionRun>(*game) : nullptr)
    {
    }

    qxEditor(const qxEditor&) = delete;
    qxEditor& operator=(const qxEditor&) = delete;

    // An empty document (NewMission or Open fills it). Inside the game, its car actions draw with the game's car
    // types and its scripts see the game's world root.
    std::unique_ptr<qxEditDocument> CreateDocument()
    {
        auto document = std::make_unique<qxEditDocument>(m_tools, m_shared);
        document->GetServices().carTypes = m_game != nullptr ? m_game->GetCarTypes() : nullptr;
        qxGameWorld* const world = m_game != nullptr ? m_game->GetGameWorld() : nullptr;
        document->GetServices().stage = world != nullptr ? world->GetScriptStage() : qxScriptStage{};
        return document;
    }

    const qxToolTable& GetTools() const { return m_tools; }
    qxToolPalette& GetPalette() { return m_palette; }
    qxEditorShared& GetShared() { return m_shared; }
    qxEditorUserInterface& GetUserInterface() { return m_ui; }
    // Null alone.
    qxEditorGame* GetGame() const { return m_game; }
    qxMissionRun* GetMissionRun() const { return m_run.get(); }

    // The car types the car settings window edits, their numbers loaded: inside the game the game's own table
    // (its cars drive on the edited numbers at once); alone, the editor's, read from the car files (numbers only)
    // when first asked for.
    qxCarTypeTable& GetCarTypeTable()
    {
        qxCarTypeTable* table = m_game != nullptr ? m_game->GetCarTypes() : nullptr;
        if (table == nullptr)
        {
            if (m_ownCarTypes == nullptr)
                m_ownCarTypes = std::make_unique<qxCarTypeTable>(qxCarTypeServices{});
            table = m_ownCarTypes.get();
        }
        table->LoadCarTypes(true);
        return *table;
    }

  private:
    qxEditorUserInterface& m_ui;
    const qxToolTable m_tools;
    qxToolPalette m_palette;
    qxEditorShared m_ownShared;
    qxEditorShared& m_shared;
    qxEditorGame* const m_game;
    const std::unique_ptr<qxMissionRun> m_run;
    std::unique_ptr<qxCarTypeTable> m_ownCarTypes;
};

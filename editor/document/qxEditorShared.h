// qxEditorShared: what the game world reads of the mission editor: the script manager of the document in use
// (the game view draws that script's helpers through it) and the runtime handles of the nodes selected in it
// (the designer's pose keys in the game view go to them). The two are published together, so the handles
// always belong to the manager they are looked up in. The editor object owns it; a document that closes takes
// its manager back, so nothing is left pointing at a dead document.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class qxEntityManager;

class qxEditorShared
{
  public:
    void Publish(qxEntityManager* manager, std::vector<int32_t> selection);
    // When the manager is the published one: neither manager nor selection any more.
    void Forget(const qxEntityManager* manager);

    // Null when no document is in use.
    qxEntityManager* GetScriptManager() const { return m_manager; }
    const std::vector<int32_t>& GetSelection() const { return m_selection; }

    // The game's pose keys gave selected nodes of the published manager a pose: the editor marks their mission
    // changed on its next idle pass (the game's frame cannot reach the editor's windows). Take returns whether
    // that happened since it was last asked, and clears it.
    void NotePosesTaken() { m_posesTaken = m_manager != nullptr; }
    bool TakePosesNote() { return std::exchange(m_posesTaken, false); }

  private:
    qxEntityManager* m_manager = nullptr;
    std::vector<int32_t> m_selection;
    bool m_posesTaken = false;
};

// What the game world needs of the mission editor: the scene of the script being edited while the editor is
// active and has one, or null, and the handles of the nodes selected in it, to which the designer's pose keys in
// the game window send the picked pose. The editor implements it and the program connects it; without one the
// game view shows no editor symbols and the pose keys do nothing.
#pragma once

#include <cstdint>
#include <vector>

class qxEntityManager;

class qxGameEditorView
{
  public:
    virtual ~qxGameEditorView() = default;
    virtual qxEntityManager* GetActiveScriptScene() = 0;
    // Handles in the active scene (a copy: a pose may make the editor change its selection); empty whenever
    // GetActiveScriptScene is null.
    virtual std::vector<int32_t> GetSelectedHandles() = 0;
    // Selected nodes took a pose from the game: their mission has changed (and must be offered for saving).
    virtual void NotePosesTaken() = 0;
};

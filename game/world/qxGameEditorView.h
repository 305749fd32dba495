// What the game's render pass needs of the mission editor: the scene of the script being edited while the
// editor is active and has one, or null. The editor implements it and the program connects it; without one
// the game view shows no editor symbols.
#pragma once

class qxEntityManager;

class qxGameEditorView
{
  public:
    virtual ~qxGameEditorView() = default;
    virtual qxEntityManager* GetActiveScriptScene() = 0;
};

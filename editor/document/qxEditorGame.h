// qxEditorGame: what the mission editor asks of the game it runs inside, beyond driving its loop: running the
// edited mission in the scripted game being played, and putting the engine's current directory back on the
// game folder; and the game's car types and world root. The program implements it over the game world; the
// editor alone has none.
#pragma once

#include <cstdint>
#include <string>

class qxCarTypeTable;
class qxGameWorld;

class qxEditorGame
{
  public:
    virtual ~qxEditorGame() = default;

    // Whether a mission can be run now: in the scripted game being played, or in one started for it.
    virtual bool CanRunScript() const = 0;
    // RunScript's answer when no game was being played: one is being started, and the file is loaded into it and
    // started once it plays.
    static constexpr int32_t kRunAfterLoad = -2;

    // Loads the script file at the operating-system path into the scripted game being played and starts it. The
    // number of root objects started; kRunAfterLoad when a game had to be started first; -1 when no game could be
    // started or the file does not open.
    virtual int32_t RunScript(const std::string& osPath) = 0;
    // The game reads its data by paths relative to the game folder; a file dialog may have moved the current
    // directory away from it.
    virtual void RestoreCurrentDirectory() = 0;
    // The game's car types, which the car settings window edits; null: the editor reads its own.
    virtual qxCarTypeTable* GetCarTypes() const { return nullptr; }
    // The game world root, which the documents' scripts act on as the game's do; null: they act on none.
    virtual qxGameWorld* GetGameWorld() const { return nullptr; }
};

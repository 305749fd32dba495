// qxMissionRun: the edited mission run in the game being played. The dump (the mission root, or the nodes the
// user selected as roots) is written as "Temp.qxScript" into a folder of this editor's own, made on the first
// run under a fresh name with mode 0700 in the user's runtime folder: no other user can plant a link there or
// read the mission, and a file dialog's current directory cannot send the write one place and the game's read
// another. The game loads that absolute path and starts the script. The folder goes with the object.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <string>
#include <vector>

class qxEditDocument;
class qxEditorGame;

class qxMissionRun
{
  public:
    // The name the running script takes in the game.
    static constexpr const char* kScriptName = "Temp.qxScript";

    // The game must outlive the object.
    explicit qxMissionRun(qxEditorGame& game);
    ~qxMissionRun();

    qxMissionRun(const qxMissionRun&) = delete;
    qxMissionRun& operator=(const qxMissionRun&) = delete;

    // Whether the game plays a scripted game to run missions in.
    bool CanRun() const;
    // Writes the document's dump with the given roots (null: the mission root) and has the game load and start
    // it. The number of root objects the game started; qxEditorGame::kRunAfterLoad when no game was being played
    // and the run waits for the one started for it; -1 with the reason in error when nothing could run (among
    // the reasons: nodes the game's class registry cannot make, named in error; nothing is written then).
    int32_t Run(const qxEditDocument& document, const std::vector<int32_t>* roots, qxString& error);
    // The file of the last run; empty before the first.
    const std::string& GetScriptPath() const { return m_scriptPath; }

  private:
    // Makes the private folder once; false with the reason in error.
    bool MakeFolder(qxString& error);

    qxEditorGame& m_game;
    std::string m_folder;
    std::string m_scriptPath;
};

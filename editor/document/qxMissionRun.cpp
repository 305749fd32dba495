// qxMissionRun: writing the run's script into the editor's private folder and handing it to the game.
#include "editor/document/qxMissionRun.h"

#include "editor/document/qxEditDocument.h"
#include "editor/document/qxEditFile.h"
#include "editor/document/qxEditorGame.h"
#include "editor/nodes/qxEditMission.h"
#include "editor/nodes/qxEditNodeRules.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxMemoryWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace
{

// The user's runtime folder (private to the user and emptied at log-out) when the session has one, else the
// temporary folder: the fresh 0700 folder made inside keeps the file private either way.
std::string BaseFolder()
{
    for (const char* const variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
    {
        const char* const value = std::getenv(variable);
        struct stat info;
        if (value != nullptr && value[0] == '/' && stat(value, &info) == 0 && S_ISDIR(info.st_mode))
            return value;
    }
    return "/tmp";
}

} // namespace

qxMissionRun::qxMissionRun(qxEditorGame& game) : m_game(game)
{
}

qxMissionRun::~qxMissionRun()
{
    if (m_folder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

bool qxMissionRun::CanRun() const
{
    return m_game.CanRunScript();
}

bool qxMissionRun::MakeFolder(qxString& error)
{
    if (!m_folder.empty())
        return true;
    std::string folder = BaseFolder() + "/morvane-editor-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
    {
        error = FromUtf8(("cannot make a folder for the run in " + BaseFolder() + ": " + std::strerror(errno)).c_str());
        return false;
    }
    m_folder = folder;
    return true;
}

int32_t qxMissionRun::Run(const qxEditDocument& document, const std::vector<int32_t>* roots, qxString& error)
{
    if (!CanRun())
    {
        error = u"No scripted game is being played to run the mission in.";
        return -1;
    }
    std::vector<int32_t> missionRoot;
    if (roots == nullptr)
    {
        if (document.GetMissionRoot() == nullptr)
        {
            error = u"The document has no mission root.";
            return -1;
        }
        missionRoot.push_back(document.GetMissionRoot()->GetRuntimeHandle());
        roots = &missionRoot;
    }
    // The game refuses a script holding a class it cannot make, and stops reading at that object: say which
    // nodes are in the way rather than leave the user with a script that did not start.
    const std::vector<const qxEditNode*> unreadable = document.FindNodesTheGameCannotRead(roots);
    if (!unreadable.empty())
    {
        error = u"the game cannot read these nodes, which only the editor makes:";
        for (size_t i = 0; i < unreadable.size(); ++i)
            error = FormatString("%s%s %s", error, i == 0 ? "" : ",", unreadable[i]->name);
        return -1;
    }
    // Before anything is written: the game goes on reading its own data relative to its folder.
    m_game.RestoreCurrentDirectory();
    if (!MakeFolder(error))
        return -1;
    const std::string path = m_folder + "/" + kScriptName;
    qxMemoryWriter out(FromUtf8(path.c_str()));
    if (!document.SaveWithRoots(out, *roots))
    {
        error = qxEditDocument::TooDeepError();
        return -1;
    }
    std::string reason;
    if (!ReplaceFileSafely(path, out.Bytes(), reason))
    {
        error = FromUtf8(reason.c_str());
        return -1;
    }
    m_scriptPath = path;
    const int32_t started = m_game.RunScript(path);
    if (started == qxEditorGame::kRunAfterLoad)
        LogPrint("Mission editor: no game is being played: one is loading, and %s runs in it once it plays",
                 FromUtf8(path.c_str()));
    else if (started < 0)
    {
        error = FromUtf8(("the game could not load " + path).c_str());
        return -1;
    }
    else
        LogPrint("Mission editor: %s started with %d root objects", FromUtf8(path.c_str()), started);
    // The run goes ahead (the author may be trying something out), and the console says what will not play.
    for (const qxCarlessGateLink& link : document.FindCarlessGateLinks(roots))
        LogWarning("Mission editor: %s never arms its gate: nothing that fires it reports a car",
                   document.DescribeLink(*link.source, *link.gate));
    for (const qxGatesOnStart& start : document.FindGatesOnCarStart(roots))
        LogWarning("Mission editor: every gate %s is armed at stands where its car starts, so the car passes them "
                   "all as it is made and the mission ends at once: give the gates places (the editor's guide, "
                   "\"Places\")",
                   document.DescribeNode(*start.car));
    return started;
}

// The script readers.
#include "script/machinery/qxScriptLoader.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeLoad.h"

#include <algorithm>

// Reads script dumps in two ways. To look at settings, the roots are built in a private scene that
// the returned object owns, and they are told to end before that scene is freed. For a running
// game, the objects go into the caller's manager and each root is then sent its trigger message.
// Meanwhile the script's name stands on a stack in the services, by which a link back to it is
// recognised.
qxScriptRoots::qxScriptRoots() = default;

qxScriptRoots::~qxScriptRoots()
{
    DestroyObjects();
}

// The source is left with a null scene, so its destructor broadcasts nothing and the objects are
// told to end once, by their new owner.
qxScriptRoots::qxScriptRoots(qxScriptRoots&& other) noexcept
    : m_scene(std::move(other.m_scene)), m_handles(std::move(other.m_handles))
{
}

qxScriptRoots& qxScriptRoots::operator=(qxScriptRoots&& other) noexcept
{
    if (this != &other)
    {
        // The old objects must get their destroy message first; assigning the pointer alone would
        // free their scene without it.
        DestroyObjects();
        m_scene = std::move(other.m_scene);
        m_handles = std::move(other.m_handles);
    }
    return *this;
}

qxMessageReceiver* qxScriptRoots::Find(int32_t handle) const
{
    return m_scene != nullptr ? m_scene->FindObjectByHandle(handle) : nullptr;
}

void qxScriptRoots::DestroyObjects()
{
    if (m_scene == nullptr)
        return;
    // Every script class ends on qxTriggerDestroy, as at a mission load.
    qxTriggerDestroy destroy;
    m_scene->Broadcast(qxTriggerDestroy::kMessageId, &destroy, sizeof(destroy), 0);
    m_scene.reset();
    m_handles.clear();
}

qxScriptRoots ReadScriptRoots(qxScriptServices& services, const qxString& path)
{
    qxScriptRoots roots;
    if (!FileExists(path))
        return roots;
    roots.m_scene = std::make_unique<qxServerRouter>();
    qxSerializeLoad reader(roots.m_scene.get(), &services);
    services.registry.PrimeReader(reader);
    reader.ReadDump(path, roots.m_handles, false);
    return roots;
}

namespace
{

// Letters, digits, blanks, '_' and '-': a typed name stays a file inside the scripts folder.
bool IsPlainNameUnit(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') ||
           unit == u'_' || unit == u'-' || unit == u' ';
}

qxString StartingName(const qxString& path)
{
    qxString name = path;
    return name.ToUpper();
}
} // namespace

// For example, "level-2" gives "Scripts\level-2.qxScript", while "..\save" fails at its first dot
// and gives an empty string.
qxString ScriptFileOfName(const qxString& name)
{
    const qxString trimmed = name.Trim();
    if (trimmed.Length() == 0)
        return {};
    for (int32_t i = 0; i < trimmed.Length(); ++i)
    {
        if (!IsPlainNameUnit(trimmed[i]))
            return {};
    }
    return FormatString("Scripts\\%s.qxScript", trimmed);
}

qxScriptStarting::qxScriptStarting(qxScriptServices& services, const qxString& path) : m_services(services)
{
    m_services.startingScripts.push_back(StartingName(path));
}

qxScriptStarting::~qxScriptStarting()
{
    // Takes off the last name, whichever it is, so guards have to end in the reverse order of
    // their making, as local variables do.
    m_services.startingScripts.pop_back();
}

bool qxScriptStarting::IsStarting(const qxScriptServices& services, const qxString& path)
{
    const qxString name = StartingName(path);
    return std::find(services.startingScripts.begin(), services.startingScripts.end(), name) !=
           services.startingScripts.end();
}

void LoadLinkedScript(qxScriptServices& services, qxEntityManager& manager, const qxString& path)
{
    if (!FileExists(path))
        return;
    // Has to come before the guard below, or the script would find its own name. If A is starting
    // and links B, and B links A, the stack holds A and B when A is asked for again.
    if (qxScriptStarting::IsStarting(services, path))
    {
        LogPrint("qxScriptLink: %s links back to itself while it starts; the link is refused", path);
        return;
    }
    // Lives to the end of the function, so the name still stands while the roots are started and
    // their links fire.
    const qxScriptStarting starting(services, path);
    qxSerializeLoad reader(&manager, &services);
    services.registry.PrimeReader(reader);
    std::vector<int32_t> roots;
    reader.ReadDump(path, roots, true);
    for (const int32_t root : roots)
    {
        // The handle may be 0 for a root that was not read, or its object may have been ended by a
        // root started before it.
        if (manager.FindObjectByHandle(root) == nullptr)
            continue;
        const auto* const start = manager.Find<const qxStartTrigger>(root);
        if (start != nullptr && start->allowStart != 0 && services.profile != nullptr)
            services.profile->SavePlayedScript(path);
        StartScriptRoot(manager, root);
    }
}

void StartScriptRoot(qxEntityManager& manager, int32_t root)
{
    qxTriggerMessage message(root);
    qxMessageReceiver* const object = manager.FindObjectByHandle(root);
    if (object == nullptr)
        return;
    // What the chain loads may end the root itself (a game over loads its own script): it stays allocated until
    // its handler has returned.
    manager.HoldDeletes();
    object->Handle(qxTriggerMessage::kMessageId, &message, sizeof(message), 0);
    manager.ReleaseDeletes();
}

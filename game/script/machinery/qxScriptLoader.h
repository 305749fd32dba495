// The script readers: the mission list's reading of a script's roots for their settings, and the loading of
// a further script into a running game (the script link action).
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxEntityManager;
class qxMessageReceiver;
class qxServerRouter;
struct qxScriptServices;

// A client's own handles start here, above every handle the host gives.
inline constexpr int32_t kClientFirstHandle = INT32_MIN; // 0x80000000

// The file of a script name typed on the console or named by a script link: "Scripts\<name>.qxScript". Empty
// for a name that could leave the scripts folder or is not a plain name.
qxString ScriptFileOfName(const qxString& name);

// The root objects of one script, read for their own settings only, in a scene of their own: they take no
// handles of the game's scene and leave nothing behind in it. Destroying this destroys the objects.
class qxScriptRoots
{
  public:
    qxScriptRoots();
    ~qxScriptRoots();
    qxScriptRoots(qxScriptRoots&&) noexcept;
    qxScriptRoots& operator=(qxScriptRoots&&) noexcept;

    // One handle per root of the file, 0 where none was read; empty when the file is missing.
    const std::vector<int32_t>& GetHandles() const { return m_handles; }
    // The object of a root handle; null for 0.
    qxMessageReceiver* Find(int32_t handle) const;

  private:
    friend qxScriptRoots ReadScriptRoots(qxScriptServices& services, const qxString& path);

    void DestroyObjects();

    std::unique_ptr<qxServerRouter> m_scene;
    std::vector<int32_t> m_handles;
};

// Reads the roots of the script at path with the full-load flag clear: a root start trigger reads its
// settings and nothing behind it.
qxScriptRoots ReadScriptRoots(qxScriptServices& services, const qxString& path);

// Reads the whole script at path into the manager and starts it: each root in order that names an object is
// started with StartScriptRoot, after a root start trigger that allows it has had the path noted in the
// profile. A missing file does nothing; a script that is still starting further up the chain (a script that
// links itself, or A to B to A) is refused with one log line, and nothing of it is read.
void LoadLinkedScript(qxScriptServices& services, qxEntityManager& manager, const qxString& path);

// Marks the script at path as starting in the services for the guard's life (letter case aside, as the game
// folder's names are).
class qxScriptStarting
{
  public:
    qxScriptStarting(qxScriptServices& services, const qxString& path);
    ~qxScriptStarting();
    qxScriptStarting(const qxScriptStarting&) = delete;
    qxScriptStarting& operator=(const qxScriptStarting&) = delete;

    // Whether the script at path is starting now.
    static bool IsStarting(const qxScriptServices& services, const qxString& path);

  private:
    qxScriptServices& m_services;
};

// Sends a script's root qxTriggerMessage with its own handle as the sender: a value that is neither of the
// phase numbers 0 and 1 and names no unrelated object. Nothing for a handle that names no object.
void StartScriptRoot(qxEntityManager& manager, int32_t root);

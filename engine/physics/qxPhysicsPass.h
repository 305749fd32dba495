// The collision pass in progress, process-wide. While any pass runs, ODE refuses (by aborting the process)
// every change to a geometry in a space being collided: moving, resizing, re-filtering, attaching to or
// detaching from a body, destroying a body. Such changes asked for from a message handler are queued here
// and run in order when the outermost pass ends.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class qxPhysicsPass
{
  public:
    static bool IsRunning() { return s_depth > 0; }

    static void Enter();
    // True when this ended the outermost pass (the caller then runs the queued edits).
    static bool Leave();

    // Runs the edit now when no pass runs, else queues it. The owners (either may be null) are the objects
    // the edit refers to; when one of them is destroyed before the edit runs, the edit is dropped. Edits
    // without owners may refer only to ODE handles whose destruction is queued after them.
    static void Edit(const void* owner, const void* second, std::function<void()> edit);
    static void Edit(const void* owner, std::function<void()> edit) { Edit(owner, nullptr, std::move(edit)); }

    // Drops the queued edits that refer to the object.
    static void Forget(const void* owner);

    // Runs the queued edits in the order they were asked for.
    static void RunQueued();

    static int32_t QueuedCount();

  private:
    struct Queued
    {
        const void* owner;
        const void* second;
        std::function<void()> edit;
    };

    static inline int32_t s_depth = 0;
    static inline std::vector<Queued> s_queued;
};

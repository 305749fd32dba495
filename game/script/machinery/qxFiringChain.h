// qxFiringChain: the script objects passing a message on to their targets right now, each inside the one before
// it: a trigger firing its targets, a dummy forwarding a reset, a random trigger's choice, a volume passing on what
// its detectors saw. A mission's objects can be linked into a ring (a trigger that fires itself, A firing B firing
// A), and such a firing never ends: it would take the stack, and the game with it. The chain bounds how deep the
// passing on nests. When a ring reaches the bound it is cut back to the object that entered it: the objects inside
// return without passing anything more on, and that object goes on with its other targets, so the rest of the
// mission runs. Loops that end by themselves (a count trigger firing a dummy that fires it, until the count is
// reached) nest only as deep as they run and are left alone below the bound. An object whose ring has been cut once
// is not let in again while it is passing on already: a ring entered from a long list of targets, or set off in
// every step, would otherwise go the whole depth down each time.
//
// A chain that reaches the bound without coming back to an object is a mission's long line of triggers, which a
// file can hold at any length: the firing that would go deeper waits, and is carried on from the bottom of the
// stack once the outermost object has passed its firing on, as deep as it had come. Such a chain cannot be longer
// than the scene has objects without coming round, so a ring too long to show within the bound is cut once its
// depth passes the scene's count of objects. Passing on that cannot wait (a reset, a question, a volume's report)
// goes no deeper than the bound.
//
// Neither bound limits how often objects pass on: two dummies a level, each firing both of the next level's, forty
// levels deep, make no ring and never go deeper than forty, yet a single firing of the first level would pass on
// two thousand billion times, and the game would never answer again. So the passings on of one step of the game
// are counted, and once a step has had kMaxPerStep of them, every further one in that step is refused, with one
// line naming the script and the object where the count ran out: the firing that got that far unwinds at once
// and the game goes on to its next step, where the count starts again.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <utility>
#include <vector>

class qxEntityManager;
struct qxScriptServices;

class qxFiringChain
{
  public:
    // As deep as the mission reader nests objects: a chain of triggers that the game's own writer can save, one
    // inside the next, fires whole on the stack.
    static constexpr int32_t kMaxDepth = 1000;
    // Passings on in one step of the game: far beyond what a mission does in a step (a line of a hundred thousand
    // triggers still fires whole in it), and a fraction of a second of work in the release build.
    static constexpr int32_t kMaxPerStep = 250000;

    // Forgets which scripts have been named in a line and which rings were cut (a new mission's objects are
    // starting).
    void ForgetReports()
    {
        m_reported.clear();
        m_floodsReported.clear();
        m_ringEntries.clear();
    }
    int32_t GetDepth() const { return static_cast<int32_t>(m_handles.size()); }
    // Passings on counted in the step under way.
    int32_t GetPassedInStep() const { return m_passedInStep; }
    // Firings waiting for the stack: none outside a firing.
    size_t GetWaitingCount() const { return m_waiting.size(); }

  private:
    friend class qxFiringLink;

    struct Waiting
    {
        // How deep the chain had come where this firing waited.
        int32_t depth = 0;
        std::function<void()> passOn;
    };

    // Carries the waiting firings on, each from the bottom of the stack, until none waits.
    void RunWaiting();
    // Names the script once among those of the list, in the line.
    static void Report(std::vector<qxString>& reported, const qxString& script, const qxString& line);
    // Counts one passing on in the step the services' city is at (without a city each outermost firing counts
    // as a step of its own); false when the step has had its kMaxPerStep already.
    bool CountPassing(const qxScriptServices& services);

    // The objects passing on now, outermost first.
    std::vector<int32_t> m_handles;
    // How deep the chain had come below the stack's first object: 0 but for a firing carried on.
    int32_t m_base = 0;
    // While a ring is cut back: the depth of the object that entered it. Deeper ones stop passing on.
    int32_t m_cutTo = -1;
    // The scripts a line has named already: a ring fired again and again says so once.
    std::vector<qxString> m_reported;
    // The same for the steps whose passings on ran out.
    std::vector<qxString> m_floodsReported;
    // The step the count is of (the city's count of steps), and the count.
    int64_t m_step = -1;
    int32_t m_passedInStep = 0;
    // The objects where a ring was entered when it was cut, by scene and handle.
    std::set<std::pair<const qxEntityManager*, int32_t>> m_ringEntries;
    std::deque<Waiting> m_waiting;
    bool m_running = false;
};

// One object's passing on, entered into the services' chain for the link's life.
class qxFiringLink
{
  public:
    // Without services there is no chain: the link passes on and never stops (tests and tools).
    qxFiringLink(qxScriptServices* services, const qxEntityManager* scene, int32_t handle);
    ~qxFiringLink();
    qxFiringLink(const qxFiringLink&) = delete;
    qxFiringLink& operator=(const qxFiringLink&) = delete;

    // False when this passing on is refused: the chain is at its bound, a ring is being cut back past it, or the
    // step has had its kMaxPerStep passings on.
    bool Passes() const { return m_passes; }
    // True when the chain is at its bound without having come round: the passing on may wait (Wait). One that
    // does not is refused as the link ends, with one line naming its script.
    bool MayWait() const { return m_mayWait; }
    // The passing on (run later, the object looked up afresh by handle) carried on once the stack has unwound.
    void Wait(std::function<void()> passOn);
    // Asked after each target: true when a ring is being cut back past this object, which then passes nothing
    // more on. The object that entered the ring ends the cut here and goes on.
    bool Stops();

  private:
    // The chain is at its bound and the object under the handle would go deeper: the ring it closes is cut, with
    // one line naming its script; false when it closes none.
    bool CutRing(int32_t handle);

    qxScriptServices* const m_services;
    const qxEntityManager* const m_scene;
    const int32_t m_handle;
    int32_t m_depth = -1;
    bool m_passes = false;
    bool m_mayWait = false;
};

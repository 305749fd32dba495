// Threads, locks and events. Nothing here sleeps or measures time: threads meet on events and joins, and the
// only time-outs are generous bounds that turn a hang into a failure.
#include "base/qxEvent.h"
#include "base/qxLock.h"
#include "base/qxThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{
// Thirty seconds, for waits that should succeed: a wait that runs out returns false, which the
// tests turn into a failed check or a telltale exit code.
constexpr uint32_t kBoundMs = 30'000;

// Must compile: a global lock needs no dynamic initialisation, so other globals may use it while starting.
constinit qxLock g_constantInitialisedLock;

// -1 is a legal nice value, so the return value alone cannot show failure: errno is cleared first
// and decides. 1000 lies outside the nice range of -20 to 19, so a failed call cannot pass for a
// real reading.
int32_t OwnNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? nice : 1000;
}

// ---- thread priorities

struct PriorityCase
{
    float priority;
    int32_t expected;
};

TEST(qxThread, PriorityMapping)
{
    // Besides the middle ranges, the table pins the edges: 0.99 gives 1 and exactly 1.0 gives 15,
    // but 0.995 between them and 1.5 beyond them both give 0.
    const PriorityCase cases[] = {
        {0.0f, -15}, {-0.5f, -1}, {0.33f, -1}, {0.5f, 0}, {0.66f, 0}, {0.99f, 1}, {0.995f, 0}, {1.0f, 15}, {1.5f, 0},
    };
    for (const PriorityCase& c : cases)
        EXPECT_EQ(MapThreadPriority(c.priority), c.expected) << "priority " << c.priority;
}

// ---- threads

struct StartRecord
{
    int32_t index = 0;
    std::atomic<int32_t> runs{0};
    uint32_t id = 0;
    // Starts at -1, which is no scheduling policy, so a record its thread never filled in cannot
    // match SCHED_IDLE.
    int32_t policy = -1;
    int32_t nice = 0;
};

// Runs on the new thread, so the policy and nice value read here are that thread's own. The
// priority must already be applied when the entry starts, or the test sees the old values. Adding
// the index to 100 gives each thread its own exit code, 100 to 103.
int32_t RecordStart(qxThreadHandle* self, void* param)
{
    auto& record = *static_cast<StartRecord*>(param);
    ++record.runs;
    record.id = self->Id();
    record.policy = sched_getscheduler(0);
    record.nice = OwnNice();
    return 100 + record.index;
}

TEST(qxThread, ABackgroundThreadYieldsToTheOthersAndLeavesThemAsTheyWere)
{
    const auto niceOf = [] {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        return errno == 0 ? nice : -100;
    };
    const int before = niceOf();
    // Both start at the failure value of niceOf, so a worker that recorded nothing fails the
    // comparison with max(before, 10).
    int inBackground = -100;
    int again = -100;
    // The change is made on a worker because an ordinary process may raise a nice value but
    // usually not lower it again; on the test's own thread it would carry over into later tests.
    std::thread worker([&] {
        PutThisThreadInTheBackground();
        inBackground = niceOf();
        // Once more changes nothing: a thread already behind stays where it is.
        PutThisThreadInTheBackground();
        again = niceOf();
    });
    worker.join();
    // Nice 10 is a floor, not a step: a process started at 0 goes to 10, one started at 15 stays
    // at 15.
    EXPECT_EQ(inBackground, std::max(before, 10));
    EXPECT_EQ(again, inBackground);
    EXPECT_EQ(niceOf(), before) << "only the calling thread moves";
}

TEST(qxThread, BackToBackStartsRunEachEntryOnceWithItsParameter)
{
    // Every priority class, so that each way of applying one runs at least once.
    const std::array<float, 4> priorities = {0.0f, 0.3f, 0.8f, 1.0f};
    // The threads write into these records through plain pointers, so the checks read them only
    // after Join.
    std::array<StartRecord, 4> records;
    std::array<std::unique_ptr<qxThread>, 4> threads;
    for (size_t i = 0; i < threads.size(); ++i)
    {
        records[i].index = static_cast<int32_t>(i);
        threads[i] = std::make_unique<qxThread>(&RecordStart, &records[i], priorities[i]);
    }
    for (size_t i = 0; i < threads.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(threads[i]->Join(), 100 + static_cast<int32_t>(i));
        EXPECT_EQ(threads[i]->Join(), 100 + static_cast<int32_t>(i)) << "a second Join gives the same code";
        EXPECT_EQ(records[i].runs.load(), 1);
        EXPECT_NE(records[i].id, 0u);
    }
    // Lowering a priority never needs privileges, so those two must have taken effect.
    EXPECT_EQ(records[0].policy, SCHED_IDLE);
    // A new thread inherits its creator's nice value, so the expectation is relative: 1 when the
    // test runs at 0, still 19 when it runs at 19.
    EXPECT_EQ(records[1].nice, std::min(OwnNice() + 1, 19)) << "19 is the lowest nice value";
}

struct GatedWork
{
    qxEvent gate{false};
    // After Close, Join no longer waits, so this event is the test's only sign that the thread has
    // passed the gate.
    qxEvent done{false};
};

int32_t WaitForGate(qxThreadHandle*, void* param)
{
    auto& work = *static_cast<GatedWork*>(param);
    const bool opened = work.gate.Wait(kBoundMs);
    work.done.Set();
    return opened ? 1 : 0;
}

TEST(qxThread, CloseLetsGoWithoutWaiting)
{
    GatedWork work;
    qxThread thread(&WaitForGate, &work, 0.5f);
    thread.Close(); // would hang here if Close waited: the gate is still shut
    EXPECT_EQ(thread.Join(), qxThread::NoExitCode);
    work.gate.Set();
    EXPECT_TRUE(work.done.Wait(kBoundMs));
}

// ---- locks

struct HandOver
{
    qxLock lock;
    qxEvent held{false};
    qxEvent trying{false};
    qxEvent release{false};
    qxEvent observerDone{false};
    int32_t value = 0;
};

// Signals held only after the second Enter, so the observer starts against a lock held two deep.
// Value is written between the two Leaves, which makes it show whether the first Leave already let
// someone in.
int32_t HoldTwiceThenRelease(qxThreadHandle*, void* param)
{
    auto& h = *static_cast<HandOver*>(param);
    h.lock.Enter();
    h.lock.Enter();
    h.held.Set();
    const bool released = h.release.Wait(kBoundMs);
    h.lock.Leave();
    // Still held once: the observer must not get in before this write.
    h.value = 1;
    h.lock.Leave();
    return released ? 0 : -1;
}

int32_t ObserveUnderLock(qxThreadHandle*, void* param)
{
    auto& h = *static_cast<HandOver*>(param);
    // Set before Enter, since Enter is expected to block. It tells the test that the observer is
    // running, not that it is already waiting on the lock.
    h.trying.Set();
    h.lock.Enter();
    const int32_t seen = h.value;
    h.lock.Leave();
    h.observerDone.Set();
    return seen;
}

TEST(qxLock, ReentrantForTheHolderAndReleasedByTheLastLeave)
{
    HandOver h;
    qxThread holder(&HoldTwiceThenRelease, &h, 0.5f);
    ASSERT_TRUE(h.held.Wait(kBoundMs)) << "the holder blocked on its own lock";
    qxThread observer(&ObserveUnderLock, &h, 0.5f);
    ASSERT_TRUE(h.trying.Wait(kBoundMs));
    h.release.Set();
    ASSERT_TRUE(h.observerDone.Wait(kBoundMs)) << "the lock stayed held after both Leaves";
    EXPECT_EQ(holder.Join(), 0);
    // 1 means the observer entered after the last Leave; 0 would mean it got in while the holder
    // still had one level left.
    EXPECT_EQ(observer.Join(), 1);
}

constexpr int32_t kIncrements = 20'000;

struct SharedCounter
{
    qxLock lock;
    qxEvent go{false};
    int64_t count = 0;
    // Must hold the thread count before go is set: the thread that brings it to zero sets allDone,
    // and counting down from 0 would give -1 and skip that.
    std::atomic<int32_t> running{0};
    qxEvent allDone{false};
};

// A thread whose go never comes leaves without counting down, so allDone stays unset and the
// test's bounded wait reports it.
int32_t CountUnderNestedGuards(qxThreadHandle*, void* param)
{
    auto& counter = *static_cast<SharedCounter*>(param);
    if (!counter.go.Wait(kBoundMs))
        return -1;
    for (int32_t i = 0; i < kIncrements; ++i)
    {
        const qxLockGuard outer(counter.lock);
        const qxLockGuard inner(counter.lock);
        // A read and a separate write, so that any overlap between threads loses counts.
        const int64_t read = counter.count;
        counter.count = read + 1;
    }
    if (--counter.running == 0)
        counter.allDone.Set();
    return 0;
}

TEST(qxLock, GuardsKeepThreadsOutOfEachOther)
{
    SharedCounter counter;
    std::array<std::unique_ptr<qxThread>, 4> threads;
    counter.running = static_cast<int32_t>(threads.size());
    for (auto& thread : threads)
        thread = std::make_unique<qxThread>(&CountUnderNestedGuards, &counter, 0.5f);
    // One manual-reset Set lets all four run at once.
    counter.go.Set();
    // Waited for before the Joins, which are given no time limit: a deadlock ends here as a
    // failure.
    ASSERT_TRUE(counter.allDone.Wait(kBoundMs)) << "a thread blocked on a lock it already held";
    for (auto& thread : threads)
        EXPECT_EQ(thread->Join(), 0);
    // Four threads of 20,000 increments make 80,000; a lost update leaves less.
    EXPECT_EQ(counter.count, int64_t{kIncrements} * 4);

    const qxLockGuard guard(g_constantInitialisedLock);
}

// ---- events

TEST(qxEvent, SetIsKeptUntilTakenOrReset)
{
    for (const bool autoReset : {true, false})
    {
        SCOPED_TRACE(autoReset ? "auto-reset" : "manual-reset");
        qxEvent event(autoReset);
        EXPECT_FALSE(event.Wait(0)) << "starts unsignalled";
        event.Set();
        EXPECT_TRUE(event.Wait(0)) << "a Set before the Wait is not lost";
        EXPECT_EQ(event.Wait(0), !autoReset) << "only a manual-reset event stays set";
        // The auto-reset event was emptied by the Waits above, so it needs a new Set for Reset to
        // have something to clear.
        event.Set();
        event.Reset();
        EXPECT_FALSE(event.Wait(0));
    }
}

struct Waiters
{
    explicit Waiters(bool autoReset) : event(autoReset) {}
    qxEvent event;
    qxEvent someoneReleased{false};
    std::atomic<int32_t> released{0};
};

int32_t WaitOnce(qxThreadHandle*, void* param)
{
    auto& w = *static_cast<Waiters*>(param);
    if (!w.event.Wait(kBoundMs))
        return 0;
    // Counted before someoneReleased is set, so the test finds at least 1 once it wakes.
    ++w.released;
    w.someoneReleased.Set();
    return 1;
}

TEST(qxEvent, AutoResetReleasesOneWaiterPerSet)
{
    Waiters w(true);
    qxThread first(&WaitOnce, &w, 0.5f);
    qxThread second(&WaitOnce, &w, 0.5f);
    w.event.Set();
    ASSERT_TRUE(w.someoneReleased.Wait(kBoundMs));
    // The released waiter took the signal: nothing is left for another.
    EXPECT_FALSE(w.event.Wait(0));
    EXPECT_EQ(w.released.load(), 1);
    w.event.Set();
    // Either thread may take either Set, so only the sum is fixed: each released waiter returns 1,
    // a timed-out one 0.
    EXPECT_EQ(first.Join() + second.Join(), 2);
}

TEST(qxEvent, ManualResetReleasesEveryWaiter)
{
    Waiters w(false);
    std::array<std::unique_ptr<qxThread>, 3> threads;
    for (auto& thread : threads)
        thread = std::make_unique<qxThread>(&WaitOnce, &w, 0.5f);
    // May come before some threads reach their Wait; the event stays set, so late ones pass too.
    w.event.Set();
    for (auto& thread : threads)
        EXPECT_EQ(thread->Join(), 1);
}

struct CloseWork
{
    qxEvent event{true};
    qxEvent waiting{false};
};

int32_t WaitWithoutLimit(qxThreadHandle*, void* param)
{
    auto& work = *static_cast<CloseWork*>(param);
    work.waiting.Set();
    // Has no time limit, so only a signal or Close can end it. Close may arrive just before this
    // Wait or during it, and the result must be false both times.
    return work.event.Wait() ? 1 : 0;
}

TEST(qxEvent, CloseReleasesBlockedWaitersAndDisablesTheEvent)
{
    CloseWork work;
    qxThread waiter(&WaitWithoutLimit, &work, 0.5f);
    ASSERT_TRUE(work.waiting.Wait(kBoundMs));
    work.event.Close();
    EXPECT_EQ(waiter.Join(), 0) << "a closed event reports no signal";
    work.event.Set();
    EXPECT_FALSE(work.event.Wait(0));
}
} // namespace

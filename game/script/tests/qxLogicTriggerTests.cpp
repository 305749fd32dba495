// The mission logic on a scene of its own: the countdown, the random choice, the key trigger's modes, the
// compare branch, the entity cache, script parameters, the volume events and the death event, the flow triggers
// (reset, note, placed target, clean) and the player-car splitter.
#include "script/tests/qxLogicFixture.h"

#include "base/qxRandom.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxScriptedInputDevice.h"
#include "effects/qxTargetMessage.h"
#include "script/actions/qxCompareTrigger.h"
#include "script/actions/qxEnterEvent.h"
#include "script/actions/qxEntityCache.h"
#include "script/actions/qxEntityKilledEvent.h"
#include "script/actions/qxKeyTrigger.h"
#include "script/actions/qxLeaveEvent.h"
#include "script/actions/qxPlayerCarTrigger.h"
#include "script/actions/qxRandomTrigger.h"
#include "script/actions/qxResetTrigger.h"
#include "script/actions/qxScriptClean.h"
#include "script/actions/qxTextNote.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/actions/qxVolumeTrigger.h"
#include "script/machinery/qxScriptParameter.h"
#include "script/machinery/qxScriptParameterImplBase.h"
#include "script/machinery/qxTriggerTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr float kStep = 1.0f / 75.0f;
constexpr int32_t kSpace = 57;
constexpr int32_t kEnter = 28;

class qxLogicTriggerTest : public qxLogicTest
{
  protected:
    // Steps until the trigger fires (its probe notes it); the step number, or -1 within the limit.
    int32_t StepsUntilFired(qxTimeTrigger& timer, int32_t limit)
    {
        for (int32_t step = 1; step <= limit; ++step)
        {
            journal.clear();
            timer.Update(kStep);
            if (!journal.empty())
                return step;
        }
        return -1;
    }
    static std::string Text(const qxTimeTrigger& timer, int32_t mode)
    {
        qxTriggerText text(mode);
        text.text = u"unchanged";
        timer.Text(text);
        return NarrowString(text.text);
    }
};

TEST_F(qxLogicTriggerTest, TheCountdownFiresOnceOnTheFirstStepAfterItsDuration)
{
    qxTimeTrigger& timer = Add<qxTimeTrigger>();
    timer.targets = Handles(AddProbe("t"));
    timer.duration = 5.0f;
    Trigger(timer.GetHandle(), 7);
    const int32_t step = StepsUntilFired(timer, 400);
    // Float steps of 1/75 s may leave a millionth over: the first step at or after 5 s, give or take one.
    EXPECT_GE(step, 375);
    EXPECT_LE(step, 376);
    EXPECT_EQ(journal, (std::vector<std::string>{"t trigger " + std::to_string(timer.GetHandle())}));
    EXPECT_EQ(StepsUntilFired(timer, 400), -1);
    EXPECT_EQ(Text(timer, 0), "5.0");
    EXPECT_EQ(Text(timer, 1), "0.0");

    // Duration 0 fires on the next step; so does a negative one.
    for (const float duration : {0.0f, -3.0f})
    {
        timer.duration = duration;
        Trigger(timer.GetHandle(), 7);
        EXPECT_EQ(StepsUntilFired(timer, 5), 1) << duration;
    }
}

TEST_F(qxLogicTriggerTest, RetriggerResetAndDisablingTheCountdown)
{
    qxTimeTrigger& timer = Add<qxTimeTrigger>();
    timer.targets = Handles(AddProbe("t"));
    timer.duration = 5.0f;

    // Triggered again 3 s in: fires 5 s after the second trigger.
    Trigger(timer.GetHandle(), 7);
    EXPECT_EQ(StepsUntilFired(timer, 225), -1);
    Trigger(timer.GetHandle(), 7);
    const int32_t step = StepsUntilFired(timer, 400);
    EXPECT_GE(step, 375);
    EXPECT_LE(step, 376);

    // Reset 3 s in: never fires, and the elapsed time shows the full duration.
    Trigger(timer.GetHandle(), 7);
    StepsUntilFired(timer, 225);
    qxTriggerReset reset;
    timer.Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_EQ(StepsUntilFired(timer, 400), -1);
    EXPECT_EQ(Text(timer, 0), "5.0");

    // Disabled while running: it still fires; disabled before: it never starts.
    Trigger(timer.GetHandle(), 7);
    timer.Disable();
    EXPECT_NE(StepsUntilFired(timer, 400), -1);
    Trigger(timer.GetHandle(), 7);
    EXPECT_EQ(StepsUntilFired(timer, 400), -1);

    // The trigger is mirrored to the peers by the host; the firing is not (the peers' copies count down too).
    timer.Enable();
    network.role = qxFakeNetwork::Role::Host;
    Trigger(timer.GetHandle(), 7);
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0].handle, timer.GetHandle());
}

// Sends records of the wrong size on purpose: run without MORVANE_ABORT_ON_DROPPED_MESSAGE.
TEST_F(qxLogicTriggerTest, TheCountdownHearsOnlyRecordsOfTheirOwnSizeAndAFiringWithoutOne)
{
    struct Case
    {
        const char* name;
        int32_t triggerSize;
        int32_t stepSize;
        bool fires;
    };
    const Case cases[] = {
        {"both records whole", 4, 4, true},       {"a firing without a record", 0, 4, true},
        {"a firing of two bytes", 2, 4, false},   {"a firing of eight bytes", 8, 4, false},
        {"a step of two bytes", 4, 2, false},     {"a step of eight bytes", 4, 8, false},
        {"a step without a record", 4, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxTimeTrigger& timer = Add<qxTimeTrigger>();
        timer.targets = Handles(AddProbe("t"));
        timer.duration = 1.0f;
        // The bytes beyond each record are what a longer sender would put there.
        int32_t firing[2] = {7, 7};
        timer.Handle(qxTriggerMessage::kMessageId, c.triggerSize > 0 ? firing : nullptr, c.triggerSize, 0);
        float step[2] = {2.0f, 2.0f};
        journal.clear();
        timer.Handle(qxUpdate, c.stepSize > 0 ? step : nullptr, c.stepSize, 0);
        EXPECT_EQ(!journal.empty(), c.fires);
    }
}

TEST_F(qxLogicTriggerTest, CountdownTexts)
{
    struct Case
    {
        float duration;
        float elapsed;
        const char* texts[4];
    };
    const Case cases[] = {
        {90.0f, 25.0f, {"0:25", "1:05", "0:25/1:30", "unchanged"}},
        {60.0f, 0.0f, {"0.0", "60.0", "0.0/60.0", "unchanged"}},
        {10.0f, 2.5f, {"2.5", "7.5", "2.5/10.0", "unchanged"}},
        {600.0f, 0.0f, {"0:00", "10:00", "0:00/10:00", "unchanged"}},
    };
    for (const Case& c : cases)
    {
        qxTimeTrigger& timer = Add<qxTimeTrigger>();
        timer.duration = c.duration;
        timer.remaining = c.duration - c.elapsed;
        for (int32_t mode = 0; mode < 4; ++mode)
            EXPECT_EQ(Text(timer, mode), c.texts[mode]) << c.duration << " mode " << mode;
    }
    // A clock below 0 shows 0; one that is no time or beyond 9999 hours shows its nearest bound.
    EXPECT_EQ(NarrowString(qxTimeTrigger::ClockText(-5.0f)), "0:00");
    EXPECT_EQ(NarrowString(qxTimeTrigger::ClockText(std::nanf(""))), "0:00");
    EXPECT_EQ(NarrowString(qxTimeTrigger::ClockText(-INFINITY)), "0:00");
    EXPECT_EQ(NarrowString(qxTimeTrigger::ClockText(3.0e38f)), "599940:00");
    EXPECT_EQ(NarrowString(qxTimeTrigger::ClockText(INFINITY)), "599940:00");
}

// Runs the code in a thread of its own, whose generator starts afresh (41, 18467, 6334...).
template <typename F> void InFreshThread(F&& run)
{
    std::thread thread(std::forward<F>(run));
    thread.join();
}

TEST_F(qxLogicTriggerTest, RandomChoicesAreAmongEnabledTargetsAndRepeatFromTheSameSeed)
{
    qxRandomTrigger& random = Add<qxRandomTrigger>();
    std::vector<qxProbe*> five;
    for (const char* name : {"a", "b", "c", "d", "e"})
        five.push_back(&AddProbe(name));
    // Probes do not answer qxTriggerEnabled; dummy triggers in front of them do.
    std::vector<qxTrigger*> relays;
    for (qxProbe* probe : five)
    {
        qxTextNote& relay = Add<qxTextNote>();
        relay.targets = {probe->GetHandle()};
        relays.push_back(&relay);
        random.targets.push_back(relay.GetHandle());
    }
    relays[1]->Disable();
    relays[3]->Disable();
    // A volume trigger does not answer qxTriggerEnabled: never a candidate.
    random.targets.push_back(Add<qxVolumeTrigger>().GetHandle());

    struct Case
    {
        int32_t count;
        size_t fired;
    };
    const Case cases[] = {{2, 2}, {3, 3}, {5, 3}, {0, 0}, {-1, 0}};
    std::vector<std::string> firstRun;
    for (const Case& c : cases)
    {
        random.fireCount = c.count;
        journal.clear();
        InFreshThread([&] { Trigger(random.GetHandle(), 9); });
        std::set<std::string> distinct(journal.begin(), journal.end());
        EXPECT_EQ(journal.size(), c.fired) << c.count;
        EXPECT_EQ(distinct.size(), journal.size()) << c.count;
        for (const std::string& line : journal)
        {
            // The sender that triggered the random trigger, passed on through the relay.
            EXPECT_TRUE(line == "a trigger 9" || line == "c trigger 9" || line == "e trigger 9") << line;
        }
        if (c.count == 2)
            firstRun = journal;
    }
    // A fixed seed gives the same choice: the first draw of a fresh sequence is 41, 41 % 3 = 2 ("e").
    random.fireCount = 2;
    journal.clear();
    InFreshThread([&] { Trigger(random.GetHandle(), 9); });
    EXPECT_EQ(journal, firstRun);
    EXPECT_EQ(journal.front(), "e trigger 9");

    // One enabled target and count 3: it fires once.
    for (qxTrigger* relay : relays)
        relay->Disable();
    relays[0]->Enable();
    random.fireCount = 3;
    journal.clear();
    Trigger(random.GetHandle(), 9);
    EXPECT_EQ(journal, (std::vector<std::string>{"a trigger 9"}));

    // Disabled: nothing.
    random.Disable();
    journal.clear();
    Trigger(random.GetHandle(), 9);
    EXPECT_TRUE(journal.empty());
}

TEST_F(qxLogicTriggerTest, RandomReportsForwardTheAskersListToChosenTargets)
{
    qxRandomTrigger& random = Add<qxRandomTrigger>();
    qxReporter& first = AddReporter({101, 102});
    qxReporter& second = AddReporter({201});
    random.targets = Handles(first, second);
    // Disabled or not, one target's entities are added to what the asker had: 41 % 2 picks the second.
    random.Disable();
    std::vector<int32_t> reported;
    InFreshThread([&] { reported = Report(random.GetHandle(), {7}); });
    EXPECT_EQ(reported, (std::vector<int32_t>{7, 201}));
    random.fireCount = 2;
    InFreshThread([&] { reported = Report(random.GetHandle()); });
    EXPECT_EQ(reported, (std::vector<int32_t>{201, 101, 102}));
    random.fireCount = 0;
    EXPECT_EQ(Report(random.GetHandle(), {7}), (std::vector<int32_t>{7}));
}

TEST_F(qxLogicTriggerTest, KeyModes)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        std::vector<int32_t> keys;
        // Held before arming; the steps after arming press (+code) or release (-code), 0 for none.
        bool heldAtArming;
        bool enabled;
        bool resetAfterArming;
        std::vector<int32_t> steps;
        int32_t firesOnStep; // -1 never
    };
    const Case cases[] = {
        {"pressed fires on the press", 0, {kSpace, 156, kEnter}, false, true, false, {0, kEnter, 0}, 2},
        {"pressed ignores other keys", 0, {kSpace}, false, true, false, {kEnter, 0}, -1},
        {"released fires when a held key goes up", 1, {kSpace}, true, true, false, {0, -kSpace}, 2},
        {"held fires on the next step", 2, {kSpace}, true, true, false, {0}, 1},
        {"reset after arming never fires", 0, {kSpace}, false, true, true, {kSpace}, -1},
        {"no keys never fires", 0, {}, false, true, false, {kSpace, kEnter}, -1},
        {"disabled when triggered is never armed", 0, {kSpace}, false, false, false, {kSpace}, -1},
        {"an unknown mode never fires", 3, {kSpace}, true, true, false, {-kSpace, kSpace}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxScriptedInputDevice input;
        qxKeyTrigger& key = Add<qxKeyTrigger>();
        key.targets = Handles(AddProbe("k"));
        key.keyMode = c.mode;
        key.keyCodes = c.keys;
        if (c.heldAtArming)
        {
            input.QueuePress(kSpace);
            input.Update(kStep);
            input.Update(kStep);
        }
        if (!c.enabled)
            key.Disable();
        Trigger(key.GetHandle(), 3);
        if (c.resetAfterArming)
        {
            qxTriggerReset reset;
            key.Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
        }
        key.Enable();
        journal.clear();
        int32_t fired = -1;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            if (c.steps[i] > 0)
                input.QueuePress(c.steps[i]);
            if (c.steps[i] < 0)
                input.QueueRelease(-c.steps[i]);
            input.Update(kStep);
            key.Input(input);
            if (!journal.empty() && fired < 0)
                fired = static_cast<int32_t>(i) + 1;
        }
        EXPECT_EQ(fired, c.firesOnStep);
        // Once at most, with the key trigger as sender, and disarmed after.
        if (fired > 0)
        {
            EXPECT_EQ(journal, (std::vector<std::string>{"k trigger " + std::to_string(key.GetHandle())}));
            EXPECT_EQ(key.armed, 0);
        }
    }
}

TEST_F(qxLogicTriggerTest, AKeyCountBeyondTheFileIsRefusedAndAnEmptyListIsKept)
{
    struct Case
    {
        int32_t count;
        std::vector<int32_t> codes;
        bool loads;
    };
    const Case cases[] = {{0x7FFFFFFF, {}, false}, {3, {kSpace}, false}, {0, {}, true}, {2, {kSpace, kEnter}, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        qxDumpBytes dump;
        dump.Object(qxKeyTrigger::kTypeId);
        dump.Int(1).Int(c.count);
        for (const int32_t code : c.codes)
            dump.Int(code);
        dump.Base(0);
        const std::vector<int32_t> roots = Load(dump.bytes);
        const qxKeyTrigger* const key = roots.empty() ? nullptr : Get<qxKeyTrigger>(roots[0]);
        if (!c.loads)
        {
            // The count is checked against what remains before any room is taken for it: the read stops and
            // the list keeps what it had.
            EXPECT_TRUE(key == nullptr || key->keyCodes.size() <= 3u);
            continue;
        }
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->keyMode, 1);
        EXPECT_EQ(key->keyCodes, c.codes);
    }
}

TEST_F(qxLogicTriggerTest, CompareBranches)
{
    struct Case
    {
        int32_t mode;
        std::vector<int32_t> a;      // what list A's trigger reports
        std::vector<int32_t> sender; // what the sender reports
        std::vector<int32_t> b;
        const char* fires;
    };
    const Case cases[] = {
        {0, {1, 2}, {}, {2, 3}, "then"}, // overlap
        {0, {1}, {}, {2, 3}, "else"},    // none
        {0, {}, {3}, {2, 3}, "then"},    // A empty: the sender's report, which overlaps
        {0, {}, {4}, {2, 3}, "else"},    // the sender's report, no overlap
        {0, {}, {}, {}, "else"},         // both empty
        {0, {1}, {2}, {2}, "else"},      // A reports: the sender is not asked
        {1, {}, {}, {}, "then"},         // "!=" with both empty
        {1, {1, 2}, {}, {2}, "else"},    // "!=": one of two is in B
        {1, {1}, {}, {2}, "then"},       // "!=": none is
        {1, {}, {2}, {2}, "else"},       // "!=": the sender's report is in B
        {2, {1, 2}, {}, {2, 3}, "then"}, // other modes are "=="
        {-1, {1}, {}, {2}, "else"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " a " << c.a.size() << " b " << c.b.size());
        qxCompareTrigger& compare = Add<qxCompareTrigger>();
        compare.compareMode = c.mode;
        compare.listA = Handles(AddReporter(c.a));
        compare.listB = Handles(AddReporter(c.b));
        compare.targets = Handles(AddProbe("then"));
        compare.elseTargets = Handles(AddProbe("else"));
        const int32_t sender = AddReporter(c.sender).GetHandle();
        journal.clear();
        Trigger(compare.GetHandle(), sender);
        EXPECT_EQ(journal,
                  (std::vector<std::string>{std::string(c.fires) + " trigger " + std::to_string(compare.GetHandle())}));
        compare.Disable();
        journal.clear();
        Trigger(compare.GetHandle(), sender);
        EXPECT_TRUE(journal.empty());
    }
    EXPECT_EQ(NarrowString(qxCompareTrigger::ModeText(1)), "!=");
    EXPECT_EQ(NarrowString(qxCompareTrigger::ModeText(5)), "==");
    EXPECT_EQ(qxCompareTrigger::ParseMode(u"!="), 1);
    EXPECT_EQ(qxCompareTrigger::ParseMode(u"<"), 0);
}

TEST_F(qxLogicTriggerTest, ADumpOfVersionFiveHasNoElseList)
{
    // mode 0, B empty, A empty, (no else list), the base part with no targets.
    qxDumpBytes dump(5);
    dump.Object(qxCompareTrigger::kTypeId);
    dump.Int(0).Int(0).Int(0).Base(0);
    const std::vector<int32_t> roots = Load(dump.bytes);
    ASSERT_EQ(roots.size(), 1u);
    qxCompareTrigger* const compare = Get<qxCompareTrigger>(roots[0]);
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->elseTargets.empty());
    EXPECT_TRUE(compare->targets.empty());
    // A failed test then fires nothing, and nothing faults.
    Trigger(compare->GetHandle(), AddReporter().GetHandle());
    EXPECT_TRUE(journal.empty());
}

TEST_F(qxLogicTriggerTest, TheEntityCacheKeepsWhatItsSendersReportedUntilReset)
{
    qxEntityCache& cache = Add<qxEntityCache>();
    cache.targets = Handles(AddProbe("c"));
    qxReporter& cars = AddReporter({11, 12});
    Trigger(cache.GetHandle(), cars.GetHandle());
    Trigger(cache.GetHandle(), cars.GetHandle());
    // Each car twice, in order, over what the asker had; the targets fired with the cache as sender.
    EXPECT_EQ(Report(cache.GetHandle(), {99}), (std::vector<int32_t>{11, 12, 11, 12}));
    EXPECT_EQ(journal, (std::vector<std::string>(2, "c trigger " + std::to_string(cache.GetHandle()))));

    // A sender that reports nothing: unchanged, and the targets still fire. Entities gone stay reported.
    journal.clear();
    Trigger(cache.GetHandle(), AddProbe("silent").GetHandle());
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_EQ(cache.cache.size(), 4u);

    // Disabled: nothing is added; a reset empties it all the same.
    cache.Disable();
    Trigger(cache.GetHandle(), cars.GetHandle());
    EXPECT_EQ(cache.cache.size(), 4u);
    qxTriggerReset reset;
    cache.Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_TRUE(Report(cache.GetHandle(), {99}).empty());
}

// A parameter object that notes what it was applied to.
class qxNotedParameter : public qxScriptParameterImplBase
{
    QX_DECLARE_CLASS(qxNotedParameter)

  public:
    qxNotedParameter(std::vector<std::string>& journal, const char16_t* name, std::string tag)
        : m_journal(journal), m_tag(std::move(tag))
    {
        this->name = name;
    }
    void Apply(const std::vector<int32_t>& targets) override
    {
        m_journal.push_back(m_tag + " applied to " + std::to_string(targets.size()));
    }

  private:
    std::vector<std::string>& m_journal;
    std::string m_tag;
};

TEST_F(qxLogicTriggerTest, ParametersOfTheNameApplyInListOrderAndDeadEntriesGo)
{
    qxScriptParameter& action = Add<qxScriptParameter>();
    action.parameterName = u"Player 1";
    action.targets = {5, 6};
    const int32_t first = AddEntity<qxNotedParameter>(journal, u"Player 1", "first").GetHandle();
    const int32_t other = AddEntity<qxNotedParameter>(journal, u"Player 2", "other").GetHandle();
    const int32_t second = AddEntity<qxNotedParameter>(journal, u"Player 1", "second").GetHandle();
    // A stale entry naming an object of another class (handles are reused) is passed over, not cast.
    const int32_t stranger = AddReporter().GetHandle();
    const int32_t dead = 123456;
    std::vector<int32_t> records = {first, dead, other, 0, stranger, second};
    action.ApplyFrom(records);
    EXPECT_EQ(journal, (std::vector<std::string>{"first applied to 2", "second applied to 2"}));
    EXPECT_EQ(records, (std::vector<int32_t>{first, other, stranger, second}));

    // Case counts; dead entries go even when no name matches; an empty target list still applies.
    journal.clear();
    action.parameterName = u"player 1";
    records.push_back(dead);
    action.ApplyFrom(records);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(records.size(), 4u);
    action.parameterName = u"Player 2";
    action.targets.clear();
    action.ApplyFrom(records);
    EXPECT_EQ(journal, (std::vector<std::string>{"other applied to 0"}));

    // Without a game world there is no list: the trigger mirrors and does nothing else.
    journal.clear();
    network.role = qxFakeNetwork::Role::Host;
    Trigger(action.GetHandle(), 4);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(network.sent.size(), 1u);
}

TEST_F(qxLogicTriggerTest, VolumeEventsRememberTheirEntityAndFire)
{
    struct Case
    {
        int32_t referMode;
        bool enabled;
        qxVolumeReport report;
        int32_t subject;
        bool fires;
    };
    const Case cases[] = {
        {0, true, {0, 77}, 77, true},   // the entity that entered
        {1, true, {55, 77}, 55, true},  // the entity the volume rides on
        {1, true, {0, 77}, 0, true},    // an unattached volume: nothing to report
        {2, true, {55, 77}, 9, true},   // other modes keep the subject
        {0, false, {55, 77}, 9, false}, // disabled: neither
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.referMode << " " << c.enabled);
        qxEnterEvent& enter = Add<qxEnterEvent>();
        enter.targets = Handles(AddProbe("e"));
        enter.referMode = c.referMode;
        enter.subject = 9;
        if (!c.enabled)
            enter.Disable();
        journal.clear();
        qxVolumeReport report = c.report;
        // A leave report is not the enter event's.
        enter.Handle(qxVolumeReport::kLeaveId, &report, sizeof(report), 0);
        EXPECT_TRUE(journal.empty());
        enter.Handle(qxVolumeReport::kEnterId, &report, sizeof(report), 0);
        EXPECT_EQ(enter.subject, c.subject);
        EXPECT_EQ(journal.size(), c.fires ? 1u : 0u);
        const std::vector<int32_t> expected =
            c.subject != 0 ? std::vector<int32_t>{1, c.subject} : std::vector<int32_t>{1};
        EXPECT_EQ(Report(enter.GetHandle(), {1}), expected);
    }
    qxLeaveEvent& leave = Add<qxLeaveEvent>();
    qxVolumeReport report(3, 4);
    EXPECT_EQ(leave.Handle(qxVolumeReport::kEnterId, &report, sizeof(report), 0), 0);
    EXPECT_NE(leave.Handle(qxVolumeReport::kLeaveId, &report, sizeof(report), 0), 0);
    EXPECT_EQ(leave.subject, 4);
}

TEST_F(qxLogicTriggerTest, DeathEventsWatchTheirSenderOrWhatItReports)
{
    for (const int32_t reportMode : {0, 1})
    {
        SCOPED_TRACE(reportMode);
        qxEntityKilledEvent& killed = Add<qxEntityKilledEvent>();
        killed.targets = Handles(AddProbe("k"));
        killed.reportMode = reportMode;
        killed.fireMode = 1;
        qxMortal& a = AddEntity<qxMortal>();
        qxMortal& b = AddEntity<qxMortal>();
        qxMortal& c = AddEntity<qxMortal>();
        qxReporter& cars = AddReporter(Handles(a, b, c));
        // Triggered twice by the same action: every car is watched once (a car keeps one entry per listener).
        killed.Disable();
        Trigger(killed.GetHandle(), cars.GetHandle());
        Trigger(killed.GetHandle(), cars.GetHandle());
        EXPECT_EQ(killed.watched, Handles(a, b, c));
        // A death while disabled still leaves the list, so that the last death can still fire.
        a.Die(500);
        killed.Enable();
        journal.clear();
        b.Die(501);
        EXPECT_TRUE(journal.empty());
        c.Die(502);
        EXPECT_EQ(journal.size(), 1u);
        EXPECT_EQ(killed.subject, reportMode == 0 ? c.GetHandle() : 502);
        EXPECT_EQ(Report(killed.GetHandle()), (std::vector<int32_t>{killed.subject}));
    }

    // Mode 0 fires on every death; a sender that takes listeners is itself watched.
    qxEntityKilledEvent& every = Add<qxEntityKilledEvent>();
    every.targets = Handles(AddProbe("every"));
    qxMortal& one = AddEntity<qxMortal>();
    Trigger(every.GetHandle(), one.GetHandle());
    EXPECT_EQ(every.watched, Handles(one));
    journal.clear();
    one.Die(0);
    EXPECT_EQ(journal.size(), 1u);

    // A sender that neither listens nor reports: nothing watched, never fires.
    qxEntityKilledEvent& none = Add<qxEntityKilledEvent>();
    none.targets = Handles(AddProbe("none"));
    Trigger(none.GetHandle(), AddProbe("silent").GetHandle());
    EXPECT_TRUE(none.watched.empty());
    EXPECT_TRUE(Report(none.GetHandle()).empty());
}

TEST_F(qxLogicTriggerTest, ResetAndNoteActOnlyWhileEnabledAndMirror)
{
    qxResetTrigger& reset = Add<qxResetTrigger>();
    qxTextNote& note = Add<qxTextNote>();
    reset.targets = Handles(AddProbe("r"), AddDelayedProbe("d"));
    note.targets = Handles(AddProbe("n"));
    network.role = qxFakeNetwork::Role::Host;
    Trigger(reset.GetHandle(), 8);
    Trigger(note.GetHandle(), 8);
    // Straight resets, no firing pass (the delayed probe is not asked); the note passes its sender on.
    EXPECT_EQ(journal, (std::vector<std::string>{"r reset", "d reset", "n trigger 8"}));
    EXPECT_EQ(network.sent.size(), 2u);

    reset.Disable();
    note.Disable();
    journal.clear();
    network.sent.clear();
    Trigger(reset.GetHandle(), 8);
    Trigger(note.GetHandle(), 8);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(network.sent.empty());
}

// Answers qxOrientation and qxTargetMessage with a fixed pose.
class qxPosed : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxPosed)
    QX_DECLARE_MESSAGE_MAP(qxPosed, qxMessageReceiver)

  public:
    qxPosed(const qxVector3& position, const qxQuaternion& rotation) : m_position(position), m_rotation(rotation)
    {
        QX_ON_MESSAGE(OnOrientation);
        QX_ON_MESSAGE(OnTarget);
    }

  private:
    void OnOrientation(qxOrientation& pose, const qxMessageContext&)
    {
        pose.position = m_position;
        pose.rotation = m_rotation;
    }
    void OnTarget(qxTargetMessage& target, const qxMessageContext&)
    {
        target.position = m_position;
        target.orientation = m_rotation;
        target.size = 3.0f;
    }

    qxVector3 m_position;
    qxQuaternion m_rotation;
};

TEST_F(qxLogicTriggerTest, PlacedTargetPoses)
{
    const float half = std::sqrt(0.5f);
    const qxQuaternion quarterTurnY(0.0f, half, 0.0f, half);
    struct Case
    {
        const char* name;
        bool anchored;
        qxQuaternion anchorRotation;
        qxVector3 expected;
    };
    const Case cases[] = {
        {"alone: its own pose", false, {0, 0, 0, 1}, {0, 0, 5}},
        {"anchor at (10,0,0)", true, {0, 0, 0, 1}, {10, 0, 5}},
        {"anchor turned a quarter about y", true, quarterTurnY, {15, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxTriggerTarget& target = Add<qxTriggerTarget>();
        target.position = {0, 0, 5};
        if (c.anchored)
            target.anchorTrigger = AddEntity<qxPosed>(qxVector3(10, 0, 0), c.anchorRotation).GetHandle();
        qxOrientation pose;
        scene.SendOrientation(target.GetHandle(), &pose, 0);
        EXPECT_NEAR(pose.position.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(pose.position.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(pose.position.z, c.expected.z, 1e-4f);
        EXPECT_NEAR(pose.rotation.y, c.anchored ? c.anchorRotation.y : 0.0f, 1e-5f);

        qxTargetMessage asked;
        asked.size = 1.0f;
        SendTargetMessage(&scene, target.GetHandle(), asked, 0);
        EXPECT_NEAR(asked.position.z, c.expected.z, 1e-4f);
        EXPECT_EQ(asked.geometry, nullptr);
        EXPECT_EQ(asked.health, 1.0f);
        EXPECT_EQ(asked.maxHealth, 0.0f);
        EXPECT_EQ(asked.priority, 1.0f);
        EXPECT_EQ(asked.size, c.anchored ? 3.0f : 1.0f);
        // It is itself what acting triggers use.
        EXPECT_EQ(Report(target.GetHandle(), {1}), (std::vector<int32_t>{1, target.GetHandle()}));
    }
}

TEST_F(qxLogicTriggerTest, APlacedTargetOfVersionFourteenKeepsTheIdentityRotation)
{
    qxDumpBytes dump(14);
    dump.Object(qxTriggerTarget::kTypeId);
    dump.Float(1).Float(2).Float(3);
    dump.Null(); // no anchor
    dump.Base(0);
    const std::vector<int32_t> roots = Load(dump.bytes);
    ASSERT_EQ(roots.size(), 1u);
    const qxTriggerTarget* const target = Get<qxTriggerTarget>(roots[0]);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->position.z, 3.0f);
    EXPECT_EQ(target->rotation.w, 1.0f);
    EXPECT_EQ(target->anchorTrigger, 0);
}

TEST_F(qxLogicTriggerTest, ThePlayerCarSplitterForwardsEachReportToItsList)
{
    auto* const splitter = new qxPlayerCarTrigger(&services);
    scene.AddObject(splitter);
    qxEnterEvent& enter = Add<qxEnterEvent>();
    qxLeaveEvent& leave = Add<qxLeaveEvent>();
    splitter->enterTargets = {0, 999, enter.GetHandle()};
    splitter->leaveTargets = {leave.GetHandle()};
    splitter->enabled = 0;
    qxVolumeReport report(0, 42);
    splitter->Handle(qxVolumeReport::kEnterId, &report, sizeof(report), 0);
    EXPECT_EQ(enter.subject, 42);
    EXPECT_EQ(leave.subject, 0);
    qxVolumeReport left(0, 43);
    splitter->Handle(qxVolumeReport::kLeaveId, &left, sizeof(left), 0);
    EXPECT_EQ(leave.subject, 43);
    // It does not go with the script's objects: whoever made it deletes it.
    qxTriggerDestroy destroy;
    EXPECT_EQ(splitter->Handle(qxTriggerDestroy::kMessageId, &destroy, 1, 0), 0);
}

class qxScriptCleanTest : public qxLogicTriggerTest
{
  protected:
    bool Alive(int32_t handle) { return scene.FindObjectByHandle(handle) != nullptr; }
};

TEST_F(qxScriptCleanTest, SinglePlayerRunsBothPhasesWhateverTheSender)
{
    for (const int32_t sender : {5, 0})
    {
        SCOPED_TRACE(sender);
        qxScriptClean& clean = Add<qxScriptClean>();
        qxTextNote& other = Add<qxTextNote>();
        qxTextNote& next = Add<qxTextNote>();
        clean.targets = {next.GetHandle()};
        const int32_t cleanHandle = clean.GetHandle();
        const int32_t otherHandle = other.GetHandle();
        const int32_t nextHandle = next.GetHandle();
        // The target runs after the others went and before it goes itself.
        bool otherGoneWhenNextRan = false;
        bool nextAliveWhenRun = false;
        qxProbe& watcher = AddProbe("next");
        watcher.onTrigger = [&](int32_t) {
            otherGoneWhenNextRan = !Alive(otherHandle);
            nextAliveWhenRun = Alive(nextHandle);
        };
        next.targets = {watcher.GetHandle()};
        const int32_t depth = scene.GetIterationDepth();
        Trigger(cleanHandle, sender);
        EXPECT_TRUE(otherGoneWhenNextRan);
        EXPECT_TRUE(nextAliveWhenRun);
        EXPECT_FALSE(Alive(cleanHandle));
        EXPECT_FALSE(Alive(nextHandle));
        // The probes are not script objects.
        EXPECT_TRUE(Alive(watcher.GetHandle()));
        EXPECT_EQ(scene.GetIterationDepth(), depth);
    }
}

TEST_F(qxScriptCleanTest, AClientRunsThePhasesAsTheHostMirrorsThem)
{
    network.role = qxFakeNetwork::Role::Client;
    qxScriptClean& clean = Add<qxScriptClean>();
    qxTextNote& other = Add<qxTextNote>();
    qxTextNote& next = Add<qxTextNote>();
    clean.targets = {next.GetHandle()};
    const int32_t cleanHandle = clean.GetHandle();
    const int32_t otherHandle = other.GetHandle();
    const int32_t nextHandle = next.GetHandle();
    const int32_t depth = scene.GetIterationDepth();
    Trigger(cleanHandle, 0);
    EXPECT_FALSE(Alive(otherHandle));
    EXPECT_TRUE(Alive(nextHandle));
    EXPECT_EQ(scene.GetIterationDepth(), depth + 1);
    Trigger(cleanHandle, 1);
    EXPECT_FALSE(Alive(nextHandle));
    EXPECT_FALSE(Alive(cleanHandle));
    EXPECT_EQ(scene.GetIterationDepth(), depth);
}

TEST_F(qxScriptCleanTest, AClientsHeldPhaseEndsWithTheScene)
{
    network.role = qxFakeNetwork::Role::Client;
    qxScriptClean& clean = Add<qxScriptClean>();
    const int32_t depth = scene.GetIterationDepth();
    Trigger(clean.GetHandle(), 0);
    EXPECT_EQ(scene.GetIterationDepth(), depth + 1);
    // The host left before its second phase: the mission's objects are destroyed as at any load.
    qxTriggerDestroy destroy;
    scene.Broadcast(qxTriggerDestroy::kMessageId, &destroy, sizeof(destroy), 0);
    EXPECT_EQ(scene.GetIterationDepth(), depth);
}

TEST_F(qxScriptCleanTest, KeepingTheScriptOnlyResetsTheWorldAndFires)
{
    qxScriptClean& clean = Add<qxScriptClean>();
    clean.cleanScript = 0;
    qxTextNote& other = Add<qxTextNote>();
    clean.targets = Handles(AddProbe("t"));
    Trigger(clean.GetHandle(), 5);
    EXPECT_TRUE(Alive(other.GetHandle()));
    EXPECT_TRUE(Alive(clean.GetHandle()));
    EXPECT_EQ(journal, (std::vector<std::string>{"t trigger " + std::to_string(clean.GetHandle())}));

    // Disabled: nothing at all, not even the mirror.
    network.role = qxFakeNetwork::Role::Host;
    clean.Disable();
    journal.clear();
    Trigger(clean.GetHandle(), 5);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(network.sent.empty());
}

} // namespace

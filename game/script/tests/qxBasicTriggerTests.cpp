// The basic triggers: counting and its operators, the relays, reset forwarding and switching targets.
#include "script/tests/qxScriptFixture.h"

#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxDelayTrigger.h"
#include "script/actions/qxDisableTrigger.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxEnableTrigger.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

// Pattern reads firing off the shared journal, so the count under test needs a probe among its
// targets.
class qxBasicTriggerTest : public qxScriptTest
{
  protected:
    // Triggers the count n times; "1" where its target fired, "0" where it did not.
    std::string Pattern(qxCountTrigger& count, int32_t n)
    {
        std::string pattern;
        for (int32_t i = 0; i < n; ++i)
        {
            // Emptied every round, so that each character speaks for one trigger alone.
            journal.clear();
            Trigger(count.GetHandle(), 5);
            pattern += journal.empty() ? '0' : '1';
        }
        return pattern;
    }
};

// The patterns fix that a count compares first and counts afterwards: "<" with 3 fires at 0, 1 and
// 2, and "==" from 1 to 3 fires on the third trigger, not the second.
TEST_F(qxBasicTriggerTest, CountOperators)
{
    struct Case
    {
        int32_t operation;
        int32_t start;
        int32_t max;
        const char* pattern;
    };
    const Case cases[] = {
        {2, 0, 3, "111000"},              // "<": the first three
        {6, 0, 2, "101010"},              // "%": counts 0, 2, 4
        {5, 0, 4, "000011"},              // ">=": from the fifth on
        {0, 1, 3, "001000"},              // "==": once, at count 3
        {1, 0, 1, "101111"},              // "!="
        {3, 2, 3, "001111"},              // ">" with a start count
        {4, 0, 1, "110000"},              // "<="
        {7, 0, 0, "000000"},              // unknown: counts, never fires
        {6, 0, 0, "000000"},              // "%" by 0: never, and no fault
        {6, INT_MIN, -1, "111111"},       // "%" by -1: always, and no fault for INT_MIN
        {5, INT_MAX - 1, INT_MAX, "010"}, // the count wraps past INT_MAX without overflowing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.operation << " " << c.start << " " << c.max);
        auto& count = Add<qxCountTrigger>();
        AddProbe("P");
        count.targets = {probes.back()->GetHandle()};
        count.operation = c.operation;
        count.startCount = c.start;
        count.maxCount = c.max;
        // The fields were set directly on the object, so the reset is what brings startCount into
        // count.
        count.Reset();
        // The expected text also sets how many times the row triggers, so a longer pattern tests
        // more rounds.
        const std::string pattern = Pattern(count, static_cast<int32_t>(std::string(c.pattern).size()));
        EXPECT_EQ(pattern, c.pattern);
        // Every trigger counts, whether it fired or not. The sum is made unsigned because the last
        // row passes INT_MAX: INT_MAX - 1 plus 3 ends at INT_MIN + 1, which signed addition may
        // not compute.
        EXPECT_EQ(count.count, static_cast<int32_t>(static_cast<uint32_t>(c.start) + pattern.size()));
    }
}

// The default operator acts as "<" here, so a limit of 3 gives three firings and then none. The
// same pattern at the end shows that the count really went back to 0.
TEST_F(qxBasicTriggerTest, ResetRestartsTheCountAndDisabledCountsNeitherCountNorFire)
{
    auto& count = Add<qxCountTrigger>();
    count.targets = {AddProbe("P").GetHandle()};
    count.maxCount = 3;
    EXPECT_EQ(Pattern(count, 4), "1110");
    // The reset, disable and enable messages are told apart by their id alone here; this one byte
    // serves as the data for all of them.
    uint8_t unused = 0;
    count.Handle(qxTriggerReset::kMessageId, &unused, 1, 0);
    EXPECT_EQ(Pattern(count, 2), "11");

    count.Handle(qxTriggerDisable::kMessageId, &unused, 1, 0);
    EXPECT_EQ(Pattern(count, 3), "000");
    // Still the 2 from the two triggers after the reset; the three sent while disabled added
    // nothing.
    EXPECT_EQ(count.count, 2);
    count.Handle(qxTriggerReset::kMessageId, &unused, 1, 0);
    EXPECT_EQ(count.count, 0) << "a reset does not look at the enabled flag";
    count.Handle(qxTriggerEnable::kMessageId, &unused, 1, 0);
    EXPECT_EQ(Pattern(count, 4), "1110");
}

TEST_F(qxBasicTriggerTest, CountTextsAndOperatorNames)
{
    auto& count = Add<qxCountTrigger>();
    count.count = 2;
    count.maxCount = 5;
    // With count 2 and limit 5, mode 0 gives the count, mode 1 what is left (5 - 2 = 3) and mode 2
    // both. Mode 3 is unknown: the message still counts as handled, but its text stays as it was.
    const std::pair<int32_t, const char16_t*> texts[] = {{0, u"2"}, {1, u"3"}, {2, u"2/5"}, {3, u"kept"}};
    for (const auto& [mode, expected] : texts)
    {
        qxTriggerText text(mode);
        text.text = u"kept";
        EXPECT_EQ(count.Handle(qxTriggerText::kMessageId, &text, sizeof(text), 0), 1);
        EXPECT_EQ(text.text, qxString(expected)) << mode;
    }

    // Only an exact match is recognised: a leading blank or a doubled sign falls back to 0, the
    // code of "==".
    const std::pair<const char16_t*, int32_t> parsed[] = {{u"==", 0}, {u"!=", 1}, {u"<", 2},  {u">=", 5},
                                                          {u"%", 6},  {u" <", 0}, {u"<<", 0}, {u"", 0}};
    for (const auto& [text, code] : parsed)
        EXPECT_EQ(qxCountTrigger::ParseOperator(text), code) << ToUtf8(text);
    // Codes outside the known range read as "==", although a count with operation 7 never fires,
    // as CountOperators shows.
    const std::pair<int32_t, const char16_t*> named[] = {{0, u"=="}, {1, u"!="}, {6, u"%"}, {7, u"=="}, {-1, u"=="}};
    for (const auto& [code, text] : named)
        EXPECT_EQ(qxCountTrigger::OperatorText(code), qxString(text)) << code;
}

TEST_F(qxBasicTriggerTest, RelaysPassTheirSenderOnAndDelaysComeLast)
{
    auto& delay = Add<qxDelayTrigger>();
    auto& dummy = Add<qxDummyTrigger>();
    auto& count = Add<qxCountTrigger>();
    auto& sender = Add<qxDummyTrigger>();
    delay.targets = {AddProbe("after delay").GetHandle()};
    dummy.targets = {AddProbe("after dummy").GetHandle()};
    count.targets = {AddProbe("after count").GetHandle()};
    count.maxCount = 1;
    // The delay is listed first but its probe is expected last, so the order in the journal comes
    // from the delay and not from the list.
    sender.targets = {delay.GetHandle(), dummy.GetHandle(), count.GetHandle()};
    sender.FireFrom(77);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"after dummy trigger 77", "after count trigger 77", "after delay trigger 77"}));

    journal.clear();
    // The count needs no disabling: its limit is 1 and the first round used it up, so it stays
    // silent by itself.
    delay.enabled = 0;
    dummy.enabled = 0;
    sender.FireFrom(77);
    EXPECT_TRUE(journal.empty()) << "disabled relays pass nothing on";
}

TEST_F(qxBasicTriggerTest, ADummyForwardsResetsEvenWhenDisabled)
{
    auto& dummy = Add<qxDummyTrigger>();
    auto& count = Add<qxCountTrigger>();
    count.startCount = 4;
    // The 0 stands between two live targets on purpose: the count behind it must still get the
    // reset.
    dummy.targets = {AddProbe("P").GetHandle(), 0, count.GetHandle()};
    dummy.enabled = 0;
    uint8_t unused = 0;
    EXPECT_EQ(dummy.Handle(qxTriggerReset::kMessageId, &unused, 1, 0), 1);
    EXPECT_EQ(journal, std::vector<std::string>{"P reset"});
    // A fresh count stands at 0, so the 4 can only come from the forwarded reset taking
    // startCount.
    EXPECT_EQ(count.count, 4);
}

TEST_F(qxBasicTriggerTest, EnableAndDisableSwitchEveryLiveTargetDirectly)
{
    auto& enable = Add<qxEnableTrigger>();
    auto& disable = Add<qxDisableTrigger>();
    auto& first = Add<qxDummyTrigger>();
    auto& dead = Add<qxDummyTrigger>();
    auto& last = Add<qxDummyTrigger>();
    const std::vector<int32_t> list = {first.GetHandle(), dead.GetHandle(), last.GetHandle()};
    // The handles were copied beforehand, so both lists still name the destroyed trigger. Its
    // place in the middle shows that the switch passes over it and reaches the one behind.
    scene.DestroyByHandle(dead.GetHandle());
    enable.targets = list;
    disable.targets = list;

    Trigger(disable.GetHandle(), 1);
    EXPECT_FALSE(first.IsEnabled());
    EXPECT_FALSE(last.IsEnabled());
    // On a network client too: the switch does not go through the firing, which a client skips.
    network.role = qxFakeNetwork::Role::Client;
    Trigger(enable.GetHandle(), 1);
    EXPECT_TRUE(first.IsEnabled());
    EXPECT_TRUE(last.IsEnabled());

    enable.enabled = 0;
    // The targets are switched off first; otherwise they would still be enabled from before and
    // the check could not tell whether the enable trigger had acted.
    Trigger(disable.GetHandle(), 1);
    Trigger(enable.GetHandle(), 1);
    EXPECT_FALSE(last.IsEnabled()) << "a disabled enable trigger does nothing";
}

} // namespace

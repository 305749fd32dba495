// The node kinds of the triggers, the volume and its events, the flow helpers, the near event, the player-car
// trigger and the spawners: what each looks like when placed from the palette, the link rules of the gesture,
// the settings dialogs as forms, the pose the game sends, and files: each kind's save is the runtime class's own.
#include "editor/tests/qxEditNodeKindTestKit.h"

#include "editor/diagram/qxGraphModel.h"
#include "editor/nodes/qxEditCompareTrigger.h"
#include "editor/nodes/qxEditCountTrigger.h"
#include "editor/nodes/qxEditDisableTrigger.h"
#include "editor/nodes/qxEditEnableTrigger.h"
#include "editor/nodes/qxEditEnterEvent.h"
#include "editor/nodes/qxEditEntityCache.h"
#include "editor/nodes/qxEditEntityKilledEvent.h"
#include "editor/nodes/qxEditKeyTrigger.h"
#include "editor/nodes/qxEditLeaveEvent.h"
#include "editor/nodes/qxEditNearEvent.h"
#include "editor/nodes/qxEditPlayerCarTrigger.h"
#include "editor/nodes/qxEditResetTrigger.h"
#include "editor/nodes/qxEditScriptClean.h"
#include "editor/nodes/qxEditScriptLink.h"
#include "editor/nodes/qxEditScriptParameter.h"
#include "editor/nodes/qxEditSpawnPedestrians.h"
#include "editor/nodes/qxEditSpawnTraffic.h"
#include "editor/nodes/qxEditTimeScalar.h"
#include "editor/nodes/qxEditTimeTrigger.h"
#include "editor/nodes/qxEditTriggerTarget.h"
#include "editor/nodes/qxEditVolumeTrigger.h"
#include "editor/nodes/qxToolTable.h"

#include "base/tests/qxLogCapture.h"

#include "script/actions/qxDelayTrigger.h"
#include "script/actions/qxRandomTrigger.h"
#include "script/actions/qxResetTrigger.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

// One table drives the whole test, so a new palette kind is covered by adding a row rather than a
// new test. The expected lines are those of a newly placed node, which makes the table a record of
// the defaults too: changing a default such as the count trigger's "<" breaks its row here and the
// dialog tests that open on the same value.
TEST_F(qxEditNodeKindTest, EveryKindIsPlacedFromItsToolWithItsTitleColoursLinesDialogAndConsentRule)
{
    // The first number is the palette tool, the same number that the seed test hands to Place. The
    // last number is the settings dialog; the dummy's 0 goes with having no settings. The final
    // flag is true for the enable trigger, whose Normal link to an enter event goes through in the
    // next test, and false for the time and count triggers, whose links to events are turned down
    // there.
    const qxPlacedKindRow rows[] = {
        {7, "qxEditDummyTrigger", true, {""}, 0, false},
        {8, "qxEditTimeTrigger", true, {"Time: 0.00"}, 166, false},
        {9, "qxEditCountTrigger", true, {"Operation: <", "Initial Count: 0", "Max Count: 0"}, 169, false},
        {10, "qxEditResetTrigger", false, {""}, 0, true},
        {11, "qxEditEnableTrigger", false, {""}, 0, true},
        {12, "qxEditDisableTrigger", false, {""}, 0, true},
        {13, "qxEditVolumeTrigger", true, {"Radius: 10.00", "Auto destroy : True"}, 170, false},
        {14, "qxEditKeyTrigger", true, {"Type: ToDo", "KeyCount: ToDo"}, 212, false},
        {15, "qxEditRandomTrigger", true, {"Count = 1"}, 213, false},
        {16, "qxEditDelayTrigger", true, {""}, 0, false},
        {26, "qxEditEnterEvent", false, {"Refer target = False"}, 218, false},
        {27, "qxEditLeaveEvent", false, {"Refer target = False"}, 218, false},
        {28, "qxEditEntityKilledEvent", false, {"Refer killer = False"}, 261, false},
        {32, "qxEditTriggerTarget", false, {""}, 0, false},
        {34, "qxEditNearEvent", false, {"Refer target = False"}, 218, false},
        {35, "qxEditTimeScalar", false, {"Scalar = 1.00", "Wait = 10.00"}, 243, true},
        {36, "qxEditPlayerCarTrigger", false, {""}, 218, false},
        {37, "qxEditScriptClean", false, {"CleanWorld = True"}, 236, true},
        {38, "qxEditScriptLink", false, {""}, 237, true},
        {48, "qxEditCompareTrigger", true, {"Operation: =="}, 262, false},
        {49, "qxEditSpawnTraffic", false, {"Count = 64"}, 284, false},
        {50, "qxEditSpawnPedestrians", false, {"Count = 64"}, 284, false},
        {54, "qxEditScriptParameter", false, {""}, 291, false},
        {57, "qxEditEntityCache", false, {"", ""}, 294, true},
    };
    for (const qxPlacedKindRow& row : rows)
        ExpectPlacedKind(*this, row);
}

// The cases run in order on one shared set of nodes, and some refusals exist because an earlier
// case made the link: the second volume to enter event, the second anchor of the trigger target,
// and the repeated Subject link of the compare trigger. Reordering or removing a case can
// therefore change the result of a later one.
TEST_F(qxEditNodeKindTest, LinkGesturesFollowEachKindsRulesAndLandInTheListTheTargetsClassChooses)
{
    auto& time = AddNode<qxEditTimeTrigger>(100, 600);
    auto& count = AddNode<qxEditCountTrigger>(300, 600);
    auto& enable = AddNode<qxEditEnableTrigger>(500, 600);
    auto& disable = AddNode<qxEditDisableTrigger>(700, 600);
    auto& reset = AddNode<qxEditResetTrigger>(900, 600);
    auto& volume = AddNode<qxEditVolumeTrigger>(100, 800);
    auto& enter = AddNode<qxEditEnterEvent>(300, 800);
    auto& leave = AddNode<qxEditLeaveEvent>(500, 800);
    auto& near = AddNode<qxEditNearEvent>(700, 800);
    auto& playerCar = AddNode<qxEditPlayerCarTrigger>(900, 800);
    auto& target = AddNode<qxEditTriggerTarget>(100, 1000);
    auto& compare = AddNode<qxEditCompareTrigger>(300, 1000);
    auto& cache = AddNode<qxEditEntityCache>(500, 1000);
    auto& traffic = AddNode<qxEditSpawnTraffic>(700, 1000);

    const std::vector<int32_t> none;
    // Comparing a whole list with a single handle is stricter than searching for it: a duplicate
    // entry or a link that landed in the wrong list makes the comparison fail.
    const auto only = [](const qxEditNode& node) { return std::vector<int32_t>{node.GetRuntimeHandle()}; };
    const struct
    {
        const char* what;
        qxEditNode& source;
        qxEditNode& to;
        int32_t kind;
        bool made;
        // Among the refused cases, 1 goes with a link kind the source can start but a pairing that
        // is turned down, such as volume to time trigger by Normal. 0 goes with a gesture that
        // ends silently: an existing link, a second anchor, or a link kind the source does not
        // offer, such as Alternate from the volume.
        int beeps;
        // The list the link must be in afterwards (checked when made).
        const std::vector<int32_t>* list;
    } cases[] = {
        // Events take Normal links from volumes and player-car triggers only, or from kinds that skip the consent.
        {"time to an enter event", time, enter, kNormalLink, false, 1, nullptr},
        {"count to an enter event", count, enter, kNormalLink, false, 1, nullptr},
        {"enable to an enter event", enable, enter, kNormalLink, true, 0, &enable.targets},
        {"count to a near event", count, near, kNormalLink, false, 1, nullptr},
        {"volume to a near event", volume, near, kNormalLink, false, 1, nullptr},
        {"time to an enter event by Subject", time, enter, kSubjectLink, false, 0, nullptr},
        // The volume: Normal only to its events, each into its own list; Subject and Target anywhere.
        {"volume to an enter event", volume, enter, kNormalLink, true, 0, &volume.enterTargets},
        {"volume to the same enter event", volume, enter, kNormalLink, false, 0, nullptr},
        {"volume to a leave event", volume, leave, kNormalLink, true, 0, &volume.leaveTargets},
        {"volume to a time trigger", volume, time, kNormalLink, false, 1, nullptr},
        {"volume to a time trigger by Subject", volume, time, kSubjectLink, true, 0, &volume.anchorTriggers},
        {"volume to a count trigger by Target", volume, count, kTargetLink, true, 0, &volume.watchedTriggers},
        {"volume by Alternate", volume, count, kAlternateLink, false, 0, nullptr},
        // Enable and disable reach any trigger that can be switched, but not the volume or the player-car
        // trigger, which answer neither message.
        {"enable to a volume", enable, volume, kNormalLink, false, 1, nullptr},
        {"disable to a volume", disable, volume, kNormalLink, false, 1, nullptr},
        {"disable to a player-car trigger", disable, playerCar, kNormalLink, false, 1, nullptr},
        {"disable to a leave event", disable, leave, kNormalLink, true, 0, &disable.targets},
        {"reset to a volume", reset, volume, kNormalLink, true, 0, &reset.targets},
        // The player-car trigger: Normal only to enter and leave events, Subject anywhere.
        {"player car to an enter event", playerCar, enter, kNormalLink, true, 0, &playerCar.enterTargets},
        {"player car to a leave event", playerCar, leave, kNormalLink, true, 0, &playerCar.leaveTargets},
        {"player car to a near event", playerCar, near, kNormalLink, false, 1, nullptr},
        {"player car to a time trigger", playerCar, time, kNormalLink, false, 1, nullptr},
        {"player car to a time trigger by Subject", playerCar, time, kSubjectLink, true, 0, &playerCar.targets},
        {"player car by Target", playerCar, time, kTargetLink, false, 0, nullptr},
        // The trigger target: one anchor.
        {"trigger target to its anchor", target, time, kSubjectLink, true, 0, nullptr},
        {"trigger target to a second anchor", target, count, kSubjectLink, false, 0, nullptr},
        {"trigger target by Target", target, count, kTargetLink, false, 0, nullptr},
        {"trigger target by Alternate", target, count, kAlternateLink, false, 0, nullptr},
        // The compare trigger: the lists A, B and else.
        {"compare by Subject", compare, time, kSubjectLink, true, 0, &compare.listA},
        {"compare by Subject again", compare, time, kSubjectLink, false, 0, nullptr},
        {"compare by Target", compare, count, kTargetLink, true, 0, &compare.listB},
        {"compare by Alternate", compare, enable, kAlternateLink, true, 0, &compare.elseTargets},
        // Normal links only.
        {"cache by Subject", cache, time, kSubjectLink, false, 0, nullptr},
        {"cache by Alternate", cache, time, kAlternateLink, false, 0, nullptr},
        {"spawner by Subject", traffic, time, kSubjectLink, false, 0, nullptr},
        {"spawner to a time trigger", traffic, time, kNormalLink, true, 0, &traffic.targets},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The counter belongs to the fixture and adds up across gestures, so it is cleared here to
        // hold this case's beeps alone.
        ui.beeps = 0;
        EXPECT_EQ(Link(c.source, c.to, c.kind), c.made);
        EXPECT_EQ(ui.beeps, c.beeps);
        // A link can be made and still have no list: the trigger target keeps its anchor in a
        // single field, so its row passes null and the handle is checked after the loop.
        if (c.made && c.list != nullptr)
        {
            // The pointer leads to the node's own vector, so this reads the list as it is after
            // the gesture and not as it was when the table was built.
            EXPECT_EQ(*c.list, only(c.to));
        }
    }
    // Nothing strayed into the other lists.
    EXPECT_EQ(volume.leaveTargets, only(leave));
    // The Normal link from the player-car trigger to the near event was refused above, so the list
    // for near events must still be empty.
    EXPECT_EQ(playerCar.nearTargets, none);
    // The second anchor was refused, so the field must still hold the time trigger and not the
    // count trigger that was tried after it.
    EXPECT_EQ(target.anchorTrigger, time.GetRuntimeHandle());
    // Subject, Target and Alternate links went to listA, listB and elseTargets; no Normal link was
    // drawn from the compare trigger, so its plain target list stays empty.
    EXPECT_EQ(compare.targets, none);

    // Deleting a link takes it from the list it went into; the anchor can then be linked anew.
    volume.RemoveLink(enter, kNormalLink);
    EXPECT_EQ(volume.enterTargets, none);
    // The enter and leave events are both linked by kind Normal, so removal has to pick the list
    // from the target's class as adding does. This checks that the other list was left alone.
    EXPECT_EQ(volume.leaveTargets, only(leave));
    playerCar.RemoveLink(leave, kNormalLink);
    EXPECT_EQ(playerCar.leaveTargets, none);
    EXPECT_EQ(playerCar.enterTargets, only(enter));
    target.RemoveLink(time, kSubjectLink);
    // While the anchor was set, a Subject gesture was refused without a beep. Clearing the field
    // is what lets the next one start.
    EXPECT_TRUE(target.CanStartLink(kSubjectLink));
    compare.RemoveLink(enable, kAlternateLink);
    EXPECT_EQ(compare.elseTargets, none);
}

// Both dialogs offer a list of texts whose position is the stored code. In the count trigger "<"
// stands third, so it is shown and stored as 2; the order of the texts is thus part of the file
// format, and inserting one in the middle would change what saved codes mean.
TEST_F(qxEditNodeKindTest, TheCountOperatorAndTheCompareModeArePickedFromTheirTextsAndUnknownCodesShowAsEquals)
{
    auto& count = AddNode<qxEditCountTrigger>(100, 600);
    // This answer stands for a user who confirms without touching anything, so whatever changes in
    // the node comes from opening and confirming alone.
    ui.answer = [](qxSettingsForm&) { return true; };
    ASSERT_TRUE(count.EditSettings(ui));
    // This refers into the list of recorded forms, so it is read before the next EditSettings adds
    // another form.
    const qxSettingsField& mode = ui.shownForms.back().fields[0];
    EXPECT_EQ(mode.control, 1081);
    EXPECT_EQ(mode.kind, qxSettingsField::Kind::Choice);
    std::vector<std::string> texts;
    for (const qxString& text : mode.choices)
        texts.push_back(ToUtf8(text));
    EXPECT_EQ(texts, (std::vector<std::string>{"==", "!=", "<", ">", "<=", ">=", "%"}));
    EXPECT_EQ(mode.intValue, 2);
    // Confirming untouched writes the shown index back, so a known code comes through the dialog
    // unchanged.
    EXPECT_EQ(count.operation, 2);

    // A stored code without a text shows as "==", and confirming stores 0.
    count.operation = 9;
    // The field was set directly, and the summary holds text built earlier, so it has to be
    // rebuilt before the line can show the new code.
    count.RefreshSummary();
    EXPECT_EQ(Lines(count)[0], "Operation: ==");
    ASSERT_TRUE(count.EditSettings(ui));
    // Code 9 lies past the seven texts, so the dialog opens on index 0. Confirming then writes
    // that 0 back, and the original 9 is gone even though the user picked nothing.
    EXPECT_EQ(ui.shownForms.back().fields[0].intValue, 0);
    EXPECT_EQ(count.operation, 0);

    ui.answer = [](qxSettingsForm& form) {
        // Positions count from 0, so 4 is the fifth text, "<=", which is the operator the summary
        // is expected to show below.
        form.Find(qxEditCountTrigger::kModeControl)->intValue = 4;
        form.Find(qxEditCountTrigger::kStartControl)->intValue = -3;
        form.Find(qxEditCountTrigger::kMaxControl)->intValue = 12;
        return true;
    };
    ASSERT_TRUE(count.EditSettings(ui));
    EXPECT_EQ(count.operation, 4);
    // RefreshSummary is not called here: a confirmed dialog must rebuild the lines by itself. The
    // start count of -3 also shows that negative values are kept.
    EXPECT_EQ(Lines(count), (std::vector<std::string>{"Operation: <=", "Initial Count: -3", "Max Count: 12"}));

    auto& compare = AddNode<qxEditCompareTrigger>(300, 600);
    const struct
    {
        // The columns follow one pass through the dialog: the code in the node, the position
        // shown, the position picked, the code stored. Code 5 has no text, so it is shown as 0 and
        // becomes 0 on confirming.
        int32_t stored;
        int32_t shown;
        int32_t chosen;
        int32_t stores;
        const char* line;
    } modes[] = {{0, 0, 1, 1, "Operation: !="}, {1, 1, 0, 0, "Operation: =="}, {5, 0, 0, 0, "Operation: =="}};
    for (const auto& m : modes)
    {
        compare.compareMode = m.stored;
        // The answer stays in the fixture after this loop pass ends, so it captures its own copy
        // of the number and not a reference to the row.
        const int32_t chosen = m.chosen;
        ui.answer = [chosen](qxSettingsForm& form) {
            form.Find(qxEditCompareTrigger::kModeControl)->intValue = chosen;
            return true;
        };
        ASSERT_TRUE(compare.EditSettings(ui));
        EXPECT_EQ(ui.shownForms.back().fields[0].kind, qxSettingsField::Kind::Choice);
        EXPECT_EQ(ui.shownForms.back().fields[0].intValue, m.shown) << m.stored;
        EXPECT_EQ(compare.compareMode, m.stores) << m.stored;
        EXPECT_EQ(Lines(compare)[0], m.line) << m.stored;
    }
}

// Most checks here go through confirm, which returns the form as it opened. That lets one call
// compare the shown defaults with the node's fields after the edit.
TEST_F(qxEditNodeKindTest, DialogsShowTheRuntimeFieldsAndStoreWhatWasConfirmedKeepingWhatTheyDoNotShow)
{
    // The returned form holds the values from before edit ran: the spawner check below sets the
    // count to 10 and still finds 64 in the form. It is returned as a copy, so dialogs opened
    // later do not affect it.
    const auto confirm = [this](qxEditNode& node, std::function<void(qxSettingsForm&)> edit) {
        ui.answer = [edit](qxSettingsForm& form) {
            edit(form);
            return true;
        };
        // An ASSERT macro would not compile here, since on failure it returns without a value and
        // this lambda returns a form.
        EXPECT_TRUE(node.EditSettings(ui));
        return ui.shownForms.back();
    };
    const auto set = [](int32_t control, float value) {
        // The result of Find is used at once, so the control number must be one the dialog really
        // has.
        return [control, value](qxSettingsForm& form) { form.Find(control)->floatValue = value; };
    };
    const auto tick = [](int32_t control, bool ticked) {
        return [control, ticked](qxSettingsForm& form) { form.Find(control)->intValue = ticked ? 1 : 0; };
    };

    // The volume: the type it was loaded with goes through the dialog; unticking shows False and stores 0.
    auto& volume = AddNode<qxEditVolumeTrigger>(100, 600);
    // The type is set to 2 so that it can be told apart after the dialog, whether the dialog
    // rewrites it or leaves it.
    volume.volumeType = 2;
    const qxSettingsForm volumeForm = confirm(volume, tick(qxEditVolumeTrigger::kAutoDestroyControl, false));
    ASSERT_EQ(volumeForm.fields.size(), 5u);
    EXPECT_EQ(volumeForm.fields[3].control, 1107);
    // This 10.0 is the value behind the "Radius: 10.00" line of a freshly placed volume.
    EXPECT_EQ(volumeForm.fields[3].floatValue, 10.0f);
    EXPECT_EQ(volume.volumeType, 2);
    EXPECT_EQ(volume.autoDestroy, 0);
    EXPECT_EQ(Lines(volume)[1], "Auto destroy : False");
    // Further edits run on the same node, so the values confirmed earlier are the starting point
    // of this dialog.
    confirm(volume, set(qxEditVolumeTrigger::kYControl, -4.5f));
    EXPECT_EQ(volume.position.y, -4.5f);

    // Events: a mode other than 0 or 1 survives a confirmed dialog whose box stayed ticked.
    auto& leave = AddNode<qxEditLeaveEvent>(300, 600);
    auto& killed = AddNode<qxEditEntityKilledEvent>(500, 600);
    const struct
    {
        // A tick box can express two states while the field can hold more. Stored 5 is shown as
        // ticked; left ticked it stays 5, unticked it becomes 0. Ticking from 0 stores 1. Writing
        // the box straight into the field would turn the 5 into 1 and change a file the user
        // merely looked at.
        int32_t stored;
        bool ticked;
        int32_t stores;
        const char* line;
    } modes[] = {{5, true, 5, "True"}, {5, false, 0, "False"}, {0, true, 1, "True"}, {1, false, 0, "False"}};
    for (const auto& m : modes)
    {
        leave.referMode = m.stored;
        leave.RefreshSummary();
        const qxSettingsForm shown = confirm(leave, tick(qxEditLeaveEvent::kReferControl, m.ticked));
        // Nonzero means ticked, so 5 has to appear in the form as 1 and not as itself.
        EXPECT_EQ(shown.fields[0].intValue, m.stored != 0 ? 1 : 0);
        EXPECT_EQ(leave.referMode, m.stores) << m.stored << m.ticked;
        EXPECT_EQ(Lines(leave)[0], std::string("Refer target = ") + m.line);
        // The killed event names its field differently but must follow the same rule, so it goes
        // through the same four rows.
        killed.reportMode = m.stored;
        confirm(killed, tick(qxEditEntityKilledEvent::kReportControl, m.ticked));
        EXPECT_EQ(killed.reportMode, m.stores);
        EXPECT_EQ(Lines(killed)[0], std::string("Refer killer = ") + m.line);
    }

    // The time scaler shows its four values; the cleaner touches only the clean-world flag.
    auto& scalar = AddNode<qxEditTimeScalar>(700, 600);
    const qxSettingsForm scalarForm = confirm(scalar, [](qxSettingsForm& form) {
        form.Find(qxEditTimeScalar::kScaleControl)->floatValue = 0.25f;
        form.Find(qxEditTimeScalar::kWaitControl)->floatValue = 3.0f;
    });
    std::vector<float> shown;
    for (const qxSettingsField& field : scalarForm.fields)
        shown.push_back(field.floatValue);
    // The form lists wait second and scale last: 10.0 and 1.0 are the placed defaults, shown as
    // they were before the edit to 3.0 and 0.25.
    EXPECT_EQ(shown, (std::vector<float>{0.5f, 10.0f, 0.5f, 1.0f}));
    EXPECT_EQ(Lines(scalar), (std::vector<std::string>{"Scalar = 0.25", "Wait = 3.00"}));
    auto& clean = AddNode<qxEditScriptClean>(900, 600);
    confirm(clean, tick(qxEditScriptClean::kCleanWorldControl, false));
    EXPECT_EQ(Lines(clean)[0], "CleanWorld = False");
    EXPECT_EQ(clean.cleanWorld, 0);
    // The script flag has no part in this dialog, so unticking the world flag must leave it at 1.
    EXPECT_EQ(clean.cleanScript, 1);

    // The spawners: their own defaults in one dialog; the count line follows at once.
    auto& traffic = AddNode<qxEditSpawnTraffic>(100, 800);
    auto& pedestrians = AddNode<qxEditSpawnPedestrians>(300, 800);
    const struct
    {
        qxEditNode& node;
        // The two spawners differ in their default distances, so a dialog filled from shared
        // constants instead of the node's fields would fail for one of them.
        std::vector<float> distances;
    } spawners[] = {{traffic, {1500.0f, 1000.0f, 2000.0f}}, {pedestrians, {3000.0f, 1000.0f, 3500.0f}}};
    for (const auto& s : spawners)
    {
        // Control 1103 holds the count in both spawners, as they use one dialog; its caption is
        // the same for pedestrians too.
        const qxSettingsForm form = confirm(s.node, [](qxSettingsForm& f) { f.Find(1103)->intValue = 10; });
        ASSERT_EQ(form.fields.size(), 7u);
        EXPECT_EQ(form.caption, qxString(u"Spawn Traffic"));
        const std::vector<float> distances{form.fields[0].floatValue, form.fields[1].floatValue,
                                           form.fields[2].floatValue};
        EXPECT_EQ(distances, s.distances);
        EXPECT_EQ(form.fields[3].intValue, 64);
        EXPECT_EQ(form.fields[4].intValue, 0);
        // For two boxes that hold 0 or 1, a sum of 2 means that both open ticked.
        EXPECT_EQ(form.fields[5].intValue + form.fields[6].intValue, 2);
        EXPECT_EQ(Lines(s.node)[0], "Count = 10");
    }

    // Dialogs that bind nothing store nothing.
    auto& key = AddNode<qxEditKeyTrigger>(500, 800);
    // The key fields get values that the dialog does not show, so a confirm that wrote defaults
    // back would be noticed. The summary lines are fixed texts and do not follow these values.
    key.keyMode = 2;
    key.keyCodes = {30};
    EXPECT_TRUE(confirm(key, [](qxSettingsForm&) {}).fields.empty());
    EXPECT_EQ(key.keyMode, 2);
    EXPECT_EQ(key.keyCodes, (std::vector<int32_t>{30}));
    EXPECT_EQ(Lines(key), (std::vector<std::string>{"Type: ToDo", "KeyCount: ToDo"}));
    auto& playerCar = AddNode<qxEditPlayerCarTrigger>(700, 800);
    playerCar.enabled = 0;
    EXPECT_TRUE(confirm(playerCar, [](qxSettingsForm&) {}).fields.empty());
    EXPECT_EQ(playerCar.enabled, 0);
    auto& cache = AddNode<qxEditEntityCache>(900, 800);
    EXPECT_TRUE(confirm(cache, [](qxSettingsForm&) {}).fields.empty());
    // The height fits two summary lines, both empty in this kind: a time node with one line is 37
    // high, and 37 + 16 = 53. Confirming a dialog without fields must not change it.
    EXPECT_EQ(cache.GetSize(), qxIntPoint(150, 53));

    // Names the file keeps as byte strings are asked for in ASCII; an empty name is taken.
    auto& link = AddNode<qxEditScriptLink>(100, 1000);
    auto& parameter = AddNode<qxEditScriptParameter>(300, 1000);
    // The list type is spelled out because the two addresses have different class types, from
    // which a plain braced list could not deduce a common pointer.
    for (qxEditNode* const node : std::initializer_list<qxEditNode*>{&link, &parameter})
    {
        const qxSettingsForm form = confirm(*node, [](qxSettingsForm& f) { f.fields[0].text = u"Level2"; });
        ASSERT_EQ(form.fields.size(), 1u);
        EXPECT_EQ(form.fields[0].kind, qxSettingsField::Kind::Text);
        EXPECT_TRUE(form.fields[0].asciiOnly);
        EXPECT_EQ(Lines(*node)[0], "Level2");
    }
    EXPECT_EQ(link.scriptName, qxString(u"Level2"));
    EXPECT_EQ(parameter.parameterName, qxString(u"Level2"));
    // An empty text counts as an answer, not as a cancelled dialog: it replaces the "Level2"
    // stored just before.
    confirm(link, [](qxSettingsForm& f) { f.fields[0].text = qxString(); });
    EXPECT_TRUE(link.scriptName.IsEmpty());
}

// The message goes to the runtime receiver behind each node, the way the game reaches it. The
// volume takes the position, the trigger target takes position and rotation, and the time trigger
// does not answer at all.
TEST_F(qxEditNodeKindTest, ThePoseFromTheGameMovesOnlyTheVolumesCentreAndTheTargetsPoseAndOnlyAtItsFullSize)
{
    auto& volume = AddNode<qxEditVolumeTrigger>(100, 600);
    auto& target = AddNode<qxEditTriggerTarget>(300, 600);
    auto& time = AddNode<qxEditTimeTrigger>(500, 600);
    volume.radius = 4.0f;
    // The radius was set directly, so the summary is rebuilt here; the later check for "Radius:
    // 4.00" relies on it.
    volume.RefreshSummary();
    qxTriggerSendOrientation pose;
    pose.position = {1.0f, 2.0f, 3.0f};
    // The components are ordered x, y, z, w, and 0.6 and 0.8 give a unit rotation, since 0.36 +
    // 0.64 = 1.
    pose.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
    pose.second = 1;

    // A payload cut short is not read.
    for (qxEditNode* const node : std::initializer_list<qxEditNode*>{&volume, &target})
        node->GetRuntimeReceiver()->Handle(qxTriggerSendOrientation::kMessageId, &pose, 28, 0);
    // Seven four-byte floats make 28 bytes, so the short payload has room for the position and
    // rotation but not for the last field as well. The pose must still be ignored: the size is
    // checked as a whole, not just up to the values a node needs.
    EXPECT_EQ(volume.position.x, 0.0f);
    EXPECT_EQ(target.position.x, 0.0f);

    const int32_t size = sizeof(pose);
    EXPECT_EQ(volume.GetRuntimeReceiver()->Handle(qxTriggerSendOrientation::kMessageId, &pose, size, 0), 1);
    EXPECT_EQ(target.GetRuntimeReceiver()->Handle(qxTriggerSendOrientation::kMessageId, &pose, size, 0), 1);
    // A return of 0 means that no handler took the message, against 1 from the two nodes above.
    EXPECT_EQ(time.GetRuntimeReceiver()->Handle(qxTriggerSendOrientation::kMessageId, &pose, size, 0), 0);
    EXPECT_EQ(volume.position.z, 3.0f);
    EXPECT_EQ(volume.radius, 4.0f);
    EXPECT_EQ(Lines(volume), (std::vector<std::string>{"Radius: 4.00", "Auto destroy : True"}));
    EXPECT_EQ(target.position.y, 2.0f);
    EXPECT_EQ(target.rotation.y, 0.6f);
    EXPECT_EQ(target.rotation.w, 0.8f);
    // The pose carries no link, so the anchor must stay unset.
    EXPECT_EQ(target.anchorTrigger, 0);
}

// A runtime object of one kind with every saved field away from its default, its links pointing at other.
TEST_F(qxEditNodeKindTest, EachKindSavesTheRuntimeClassesOwnBytesAndTheGameReadsThemBack)
{
    // Each case pairs a runtime class with a function that fills an object, given the handle of a
    // second object to link to. The last two pass false at the end; they are the near event and
    // the player-car trigger, the kinds that FindNodesTheGameCannotRead names in the next test.
    const qxRoundTripCase cases[] = {
        RoundTrip<qxCountTrigger>("count",
                                  [](qxCountTrigger& o, int32_t other) {
                                      o.operation = 6, o.startCount = -2, o.maxCount = 5, o.targets = {other};
                                  }),
        RoundTrip<qxResetTrigger>("reset",
                                  [](qxResetTrigger& o, int32_t other) {
                                      // A zero handle is a link to nothing. Here it follows a live
                                      // one, and in the volume's watched list it comes first, so a
                                      // save that skipped empty entries would show in either
                                      // position.
                                      o.targets = {other, 0};
                                  }),
        RoundTrip<qxEnableTrigger>("enable", [](qxEnableTrigger& o, int32_t other) { o.targets = {other}; }),
        RoundTrip<qxDisableTrigger>("disable", [](qxDisableTrigger& o, int32_t) { o.enabled = 0; }),
        RoundTrip<qxVolumeTrigger>(
            "volume",
            [](qxVolumeTrigger& o, int32_t other) {
                o.volumeType = 2, o.position = {1.5f, -2.0f, 3.25f}, o.radius = 7.5f, o.autoDestroy = 0;
                // The leave list holds one handle twice. A gesture refuses such a duplicate, but a
                // list can still contain it, and it must be saved as it stands.
                o.enterTargets = {other}, o.leaveTargets = {other, other}, o.anchorTriggers = {other};
                o.watchedTriggers = {0, other};
            }),
        RoundTrip<qxKeyTrigger>("key",
                                [](qxKeyTrigger& o, int32_t) {
                                    o.keyMode = 2, o.keyCodes = {1, 2};
                                }),
        RoundTrip<qxRandomTrigger>("random", [](qxRandomTrigger& o, int32_t) { o.fireCount = 3; }),
        RoundTrip<qxDelayTrigger>("delay", [](qxDelayTrigger& o, int32_t other) { o.targets = {other}; }),
        RoundTrip<qxEnterEvent>("enter", [](qxEnterEvent& o, int32_t) { o.referMode = 5; }),
        RoundTrip<qxLeaveEvent>("leave", [](qxLeaveEvent& o, int32_t other) { o.referMode = 1, o.targets = {other}; }),
        RoundTrip<qxEntityKilledEvent>("killed",
                                       [](qxEntityKilledEvent& o, int32_t) { o.reportMode = o.fireMode = 1; }),
        RoundTrip<qxTriggerTarget>(
            "target",
            [](qxTriggerTarget& o, int32_t other) {
                o.position = {4.0f, 5.0f, 6.0f}, o.rotation = {0.0f, 0.6f, 0.0f, 0.8f}, o.anchorTrigger = other;
            }),
        RoundTrip<qxTimeScalar>(
            "scalar",
            [](qxTimeScalar& o, int32_t) { o.scale = 0.25f, o.fadeIn = 1.0f, o.wait = 3.0f, o.fadeOut = 2.0f; }),
        RoundTrip<qxScriptClean>("clean", [](qxScriptClean& o, int32_t) { o.cleanWorld = 0; }),
        RoundTrip<qxScriptLink>("link", [](qxScriptLink& o, int32_t) { o.scriptName = u"Level2"; }),
        RoundTrip<qxCompareTrigger>(
            "compare",
            [](qxCompareTrigger& o, int32_t other) {
                o.compareMode = 1, o.listA = {other}, o.listB = {other, other}, o.elseTargets = {other};
            }),
        RoundTrip<qxSpawnTraffic>("traffic",
                                  [](qxSpawnTraffic& o, int32_t other) {
                                      // These values differ from the ones a new traffic spawner
                                      // shows, such as its count of 64, so a field missing from
                                      // the save would come back as its default and be noticed.
                                      o.count = 10, o.type = 3, o.fullStart = 0, o.spawnInDistance = 900.0f,
                                      o.zoneTriggers = {other};
                                  }),
        RoundTrip<qxSpawnPedestrians>(
            "pedestrians", [](qxSpawnPedestrians& o, int32_t) { o.instantEmpty = 0, o.removeDistance = 10.0f; }),
        RoundTrip<qxScriptParameter>("parameter", [](qxScriptParameter& o, int32_t) { o.parameterName = u"Boss"; }),
        RoundTrip<qxEntityCache>("cache", [](qxEntityCache& o, int32_t other) { o.targets = {other}; }),
        RoundTrip<qxNearEvent>(
            "near", [](qxNearEvent& o, int32_t) { o.referMode = 1; }, false),
        RoundTrip<qxPlayerCarTrigger>(
            "player car",
            [](qxPlayerCarTrigger& o, int32_t other) {
                // The near list is filled by hand because the link gesture refuses near events
                // from this trigger. The leave list is left alone, so filled and unfilled lists
                // occur in one object.
                o.targets = {other}, o.enterTargets = {other}, o.nearTargets = {other};
            },
            false),
    };
    for (const qxRoundTripCase& c : cases)
        ExpectRoundTrip(*this, c);
}

// The search follows links from a set of roots, so a node counts only if it is reached. The test
// moves from an unreachable near event, to one linked under the mission, to roots given by the
// caller.
TEST_F(qxEditNodeKindTest, NodesOnlyTheEditorMakesAreNamedBeforeASaveOrARunThatWouldHoldThem)
{
    auto& volume = AddNode<qxEditVolumeTrigger>(100, 600);
    auto& near = AddNode<qxEditNearEvent>(300, 600);
    auto& playerCar = AddNode<qxEditPlayerCarTrigger>(500, 600);
    auto& enter = AddNode<qxEditEnterEvent>(700, 600);
    Root().targets = {volume.GetRuntimeHandle()};
    // The near event and the player-car trigger already exist in the document here, but nothing
    // links to them, so the result is empty.
    EXPECT_TRUE(document->FindNodesTheGameCannotRead().empty());
    // Reached through a Normal link of the volume.
    near.skipAcceptCheck = false;
    // The handle is pushed straight into the list because the gesture refuses a Normal link from a
    // volume to a near event.
    volume.enterTargets.push_back(near.GetRuntimeHandle());
    EXPECT_EQ(document->FindNodesTheGameCannotRead(), (std::vector<const qxEditNode*>{&near}));
    // The player-car trigger only when a run's roots reach it.
    const std::vector<int32_t> roots{playerCar.GetRuntimeHandle()};
    // The given roots replace the mission as the starting point: the near event still hangs under
    // the volume, yet only the player-car trigger is named.
    EXPECT_EQ(document->FindNodesTheGameCannotRead(&roots), (std::vector<const qxEditNode*>{&playerCar}));
    const std::vector<int32_t> enterOnly{enter.GetRuntimeHandle()};
    EXPECT_TRUE(document->FindNodesTheGameCannotRead(&enterOnly).empty());
}

} // namespace

namespace
{

// The test rebuilds the document behind a stored file and compares the bytes, so a change to a
// default, to the saved fields or to their order shows up here even if saving and loading still
// agree with each other.
TEST_F(qxEditNodeKindTest, TheCommittedSeedOfTheseKindsIsWhatTheEditorWritesToday)
{
    // root -> volume -> enter / leave, every other kind of these tools hanging off a dummy by Normal links.
    auto& volume = AddNode<qxEditVolumeTrigger>(300, 100);
    auto& enter = AddNode<qxEditEnterEvent>(500, 100);
    auto& leave = AddNode<qxEditLeaveEvent>(500, 200);
    auto& dummy = AddNode<qxEditDummyTrigger>(300, 300);
    // The lists are filled directly, so none of the gesture's accept rules come into play while
    // the document is built.
    Root().targets = {volume.GetHandle(), dummy.GetHandle()};
    volume.enterTargets = {enter.GetHandle()};
    volume.leaveTargets = {leave.GetHandle()};
    volume.anchorTriggers = {dummy.GetHandle()};
    volume.radius = 3.5f;
    int32_t top = 400;
    // The near event and the player-car trigger, tools 34 and 36, are not in the list; they are
    // the kinds the game cannot read. The order matters, since the dummy's targets are pushed in
    // it: sorting or inserting numbers changes the saved list and calls for a new seed.
    for (const int32_t tool : {9, 10, 11, 12, 14, 15, 16, 28, 32, 35, 37, 38, 48, 49, 50, 54, 57})
    {
        qxEditNode& node = Place(tool, 300, top);
        // Nodes are stacked 100 units apart, so the seventeen tools take tops from 400 to 2000.
        top += 100;
        dummy.targets.push_back(node.GetRuntimeHandle());
    }
    const std::vector<uint8_t> seed = ReadSeed(std::filesystem::path(MORVANE_EDITOR_SEEDS) / "Kinds.qxScript");
    // Writing the new bytes over the seed makes the test pass whatever the change was, so first
    // make sure that the difference is intended. A seed replaced this way no longer shows whether
    // files in the earlier form can still be read.
    EXPECT_EQ(seed, SaveBytes(*document)) << "write this document's bytes over the seed";
}

} // namespace

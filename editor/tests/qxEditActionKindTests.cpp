// The node kinds of cars, drivers, cameras, sounds, pedestrians, screen images, items, characters, bosses,
// entities and music: what each looks like when placed from the palette, the link rules of the gesture, the
// settings dialogs as forms (the conversions between what is shown and what is stored, indices from files that
// name nothing), the type lists the game folder offers, the poses the game sends, and files: each kind's save is
// the runtime class's own.
#include "editor/tests/qxEditNodeKindTestKit.h"

#include "editor/nodes/qxEditControlItem.h"
#include "editor/nodes/qxEditCreateAIDriverTrigger.h"
#include "editor/nodes/qxEditCreateCameraTrigger.h"
#include "editor/nodes/qxEditCreateCarTrigger.h"
#include "editor/nodes/qxEditCreateCharacter.h"
#include "editor/nodes/qxEditCreateCharacterAI.h"
#include "editor/nodes/qxEditCreateDriverTrigger.h"
#include "editor/nodes/qxEditCreatePed.h"
#include "editor/nodes/qxEditCreateSound.h"
#include "editor/nodes/qxEditDestroyAIDriver.h"
#include "editor/nodes/qxEditDestroyEntity.h"
#include "editor/nodes/qxEditDestroySound.h"
#include "editor/nodes/qxEditEnterEvent.h"
#include "editor/nodes/qxEditGiveItem.h"
#include "editor/nodes/qxEditHurtEntity.h"
#include "editor/nodes/qxEditModCharacter.h"
#include "editor/nodes/qxEditModifyPed.h"
#include "editor/nodes/qxEditPlayMusic.h"
#include "editor/nodes/qxEditScreenImage.h"
#include "editor/nodes/qxEditSpawnBoss.h"
#include "editor/nodes/qxEditTimeTrigger.h"
#include "editor/nodes/qxEditTypeLists.h"

#include "base/tests/qxTestFolder.h"
#include "tools/SampleBuilder.h"

#include "script/machinery/qxScriptMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{

using qxEditActionKindTest = qxEditNodeKindTest;

TEST_F(qxEditActionKindTest, EveryKindIsPlacedFromItsToolWithItsTitleColoursLinesDialogAndConsentRule)
{
    // Each row is checked against a node freshly placed with the tool number in the first column.
    // The list of strings is the exact set of summary lines: {""} expects one blank line, not an
    // absence of lines. The last column matches the link test below: destroy entity and character
    // have true there and reach an enter event by a Normal link, while destroy sound has false and
    // is refused.
    const qxPlacedKindRow rows[] = {
        {17, "qxEditCreateCarTrigger", false, {"Type: "}, 210, false},
        {18, "qxEditCreateDriverTrigger", false, {""}, 0, false},
        {19,
         "qxEditCreateAIDriverTrigger",
         false,
         {"Random spawn: False", "Random respawn: False", "Follow path: False"},
         208,
         false},
        {20, "qxEditDestroyAIDriver", false, {"Keep Car : False"}, 220, false},
        {21, "qxEditCreateCameraTrigger", false, {"Mode: 13", "", ""}, 209, false},
        {22, "qxEditCreateSound", false, {"", "Spatial = False", "Looped = False"}, 217, false},
        {23, "qxEditDestroySound", false, {""}, 0, false},
        {25, "qxEditDestroyEntity", false, {""}, 0, true},
        {29, "qxEditCreatePed", false, {"Type: ", "Mode: Idle"}, 234, false},
        {30, "qxEditModifyPed", false, {"Mode: Idle"}, 257, true},
        {31, "qxEditScreenImage", false, {"Image: ", "Wait: 10000.00"}, 235, false},
        {39, "qxEditGiveItem", false, {"Nothing"}, 240, true},
        {40, "qxEditControlItem", false, {"Weapon", "Start"}, 172, true},
        {43, "qxEditHurtEntity", false, {"Damage = 0.00"}, 255, true},
        {44, "qxEditCreateCharacter", false, {""}, 254, true},
        {45, "qxEditModCharacter", false, {""}, 256, true},
        {46, "qxEditCreateCharacterAI", false, {""}, 260, true},
        {52, "qxEditPlayMusic", false, {""}, 287, false},
        {53, "qxEditSpawnBoss", false, {"Chopper"}, 288, false},
    };
    for (const qxPlacedKindRow& row : rows)
        ExpectPlacedKind(*this, row);
}

// The rows are one long script, not independent cases. Each gesture works on the document the rows
// before it left, and the checks after the loop look at the sum of them all. Moving, adding or
// dropping a row therefore changes both what later rows are allowed to do and the lists expected
// at the end.
TEST_F(qxEditActionKindTest, LinkGesturesFollowEachKindsRulesAndLandInTheirLists)
{
    // Node a is created before b, but several kinds below link b first. An expected list of {hb,
    // ha} thus proves that links are kept in the order they were drawn and not in the order the
    // nodes were created.
    auto& a = AddNode<qxEditTimeTrigger>(100, 800);
    auto& b = AddNode<qxEditTimeTrigger>(300, 800);
    auto& enter = AddNode<qxEditEnterEvent>(500, 800);
    auto& aiDriver = AddNode<qxEditCreateAIDriverTrigger>(100, 1000);
    auto& humanDriver = AddNode<qxEditCreateDriverTrigger>(300, 1000);
    auto& camera = AddNode<qxEditCreateCameraTrigger>(500, 1000);
    auto& sound = AddNode<qxEditCreateSound>(700, 1000);
    auto& ped = AddNode<qxEditCreatePed>(900, 1000);
    auto& modifyPed = AddNode<qxEditModifyPed>(100, 1200);
    auto& control = AddNode<qxEditControlItem>(300, 1200);
    auto& give = AddNode<qxEditGiveItem>(500, 1200);
    auto& boss = AddNode<qxEditSpawnBoss>(700, 1200);
    auto& hurt = AddNode<qxEditHurtEntity>(900, 1200);
    auto& destroyEntity = AddNode<qxEditDestroyEntity>(100, 1400);
    auto& destroySound = AddNode<qxEditDestroySound>(300, 1400);
    auto& character = AddNode<qxEditCreateCharacter>(500, 1400);

    // Link fields hold runtime handles rather than node pointers, so the expected links to a and b
    // are spelt with these two values.
    const int32_t ha = a.GetRuntimeHandle();
    const int32_t hb = b.GetRuntimeHandle();
    using Handles = std::vector<int32_t>;
    const struct
    {
        const char* what;
        qxEditNode& source;
        qxEditNode& to;
        int32_t kind;
        // True means the gesture completed, which is not the same as something being stored. The
        // AI driver's Alternate gesture returns true and still leaves its targets empty, so the
        // stored state has to be checked separately after the loop.
        bool made;
        // Tells two kinds of refusal apart. A source that does not offer the link kind, or has its
        // single link taken, refuses silently: made is false with 0 beeps. A refusal over the
        // consent beeps once, as for destroy sound to an enter event.
        int beeps;
    } gestures[] = {
        // The AI driver: cars by Subject, the route by Target in link order; Alternate completes, storing nothing.
        {"AI driver by Subject", aiDriver, a, kSubjectLink, true, 0},
        {"AI driver by Target", aiDriver, b, kTargetLink, true, 0},
        {"AI driver by Target again", aiDriver, a, kTargetLink, true, 0},
        {"AI driver by Alternate", aiDriver, a, kAlternateLink, true, 0},
        // The human driver: Normal and Subject only.
        {"human driver by Subject", humanDriver, b, kSubjectLink, true, 0},
        {"human driver by Subject again", humanDriver, a, kSubjectLink, true, 0},
        {"human driver by Target", humanDriver, a, kTargetLink, false, 0},
        // The camera: one look-at; Target and Alternate complete, storing nothing.
        {"camera by Subject", camera, a, kSubjectLink, true, 0},
        {"camera by a second Subject", camera, b, kSubjectLink, false, 0},
        {"camera by Target", camera, b, kTargetLink, true, 0},
        {"camera by Alternate", camera, b, kAlternateLink, true, 0},
        // The sound: one anchor, no Target or Alternate.
        {"sound by Subject", sound, a, kSubjectLink, true, 0},
        {"sound by a second Subject", sound, b, kSubjectLink, false, 0},
        {"sound by Target", sound, b, kTargetLink, false, 0},
        // The pedestrian: one target, no Subject.
        {"pedestrian by Target", ped, a, kTargetLink, true, 0},
        {"pedestrian by a second Target", ped, b, kTargetLink, false, 0},
        {"pedestrian by Subject", ped, b, kSubjectLink, false, 0},
        // The pedestrian changer: a new Target link replaces the old one.
        {"modify ped by Subject", modifyPed, b, kSubjectLink, true, 0},
        {"modify ped by Target", modifyPed, a, kTargetLink, true, 0},
        {"modify ped by a second Target", modifyPed, b, kTargetLink, true, 0},
        // The car control: cars by Subject, one aim by Target, no Alternate.
        {"control by Subject", control, b, kSubjectLink, true, 0},
        {"control by Subject again", control, a, kSubjectLink, true, 0},
        {"control by Target", control, a, kTargetLink, true, 0},
        {"control by a second Target", control, b, kTargetLink, false, 0},
        {"control by Alternate", control, b, kAlternateLink, false, 0},
        // The item gift: cars by Subject only.
        {"give by Subject", give, a, kSubjectLink, true, 0},
        {"give by Target", give, b, kTargetLink, false, 0},
        {"give by Alternate", give, b, kAlternateLink, false, 0},
        // The boss: a new path replaces the old; the trigger list in link order; no Alternate.
        {"boss by Subject", boss, a, kSubjectLink, true, 0},
        {"boss by a second Subject", boss, b, kSubjectLink, true, 0},
        {"boss by Target", boss, b, kTargetLink, true, 0},
        {"boss by Target again", boss, a, kTargetLink, true, 0},
        {"boss by Alternate", boss, a, kAlternateLink, false, 0},
        // The hurt entity: every kind; a new attacker replaces the old; Alternate stores nothing.
        {"hurt by Subject", hurt, a, kSubjectLink, true, 0},
        {"hurt by a second Subject", hurt, b, kSubjectLink, true, 0},
        {"hurt by Target", hurt, a, kTargetLink, true, 0},
        {"hurt by Alternate", hurt, a, kAlternateLink, true, 0},
        // Skipping the consent reaches an enter event; the sound stopper asks it and is refused.
        {"destroy entity to an enter event", destroyEntity, enter, kNormalLink, true, 0},
        {"destroy sound to an enter event", destroySound, enter, kNormalLink, false, 1},
        {"character to an enter event", character, enter, kNormalLink, true, 0},
        {"character by Subject", character, a, kSubjectLink, false, 0},
        {"character by Alternate", character, a, kAlternateLink, false, 0},
    };
    for (const auto& g : gestures)
    {
        SCOPED_TRACE(g.what);
        // The counter belongs to the fixture and keeps its value between gestures. Without the
        // reset, the one beep of the destroy sound row would still be there for the character rows
        // after it, which expect 0.
        ui.beeps = 0;
        EXPECT_EQ(Link(g.source, g.to, g.kind), g.made);
        EXPECT_EQ(ui.beeps, g.beeps);
    }

    const Handles none;
    // The car came by Subject and shows up only here. The route got b and then a by Target, hence
    // {hb, ha}, and the Alternate gesture to a must not have slipped into targets.
    EXPECT_EQ(aiDriver.carTriggers, Handles{ha});
    EXPECT_EQ(aiDriver.route, (Handles{hb, ha}));
    EXPECT_EQ(aiDriver.targets, none);
    EXPECT_EQ(humanDriver.sourceTriggers, (Handles{hb, ha}));
    // Still ha, because the second Subject gesture, to b, was refused and must not have
    // overwritten it. The Target and Alternate gestures both reported success, so the empty
    // targets list is what shows that they stored nothing.
    EXPECT_EQ(camera.lookAtTrigger, ha);
    EXPECT_EQ(camera.targets, none);
    EXPECT_EQ(sound.anchorTrigger, ha);
    EXPECT_EQ(ped.targetTrigger, ha);
    EXPECT_EQ(modifyPed.pedTriggers, Handles{hb});
    // Target went to a first and to b second. Unlike the camera's look-at, this single link gives
    // way to the newer one, so only hb is left, and GetLinkHandles reports that one field as a
    // list with one entry.
    EXPECT_EQ(modifyPed.targetTrigger, hb);
    EXPECT_EQ(modifyPed.GetLinkHandles(kTargetLink), Handles{hb});
    EXPECT_EQ(control.carTriggers, (Handles{hb, ha}));
    EXPECT_EQ(control.aimTrigger, ha);
    EXPECT_EQ(give.carTriggers, Handles{ha});
    // Both of the boss's link kinds got two gestures but treat them differently: the path, by
    // Subject, went from ha to hb, while the triggers, by Target, piled up as b, then a.
    EXPECT_EQ(boss.pathTrigger, hb);
    EXPECT_EQ(boss.bossTriggers, (Handles{hb, ha}));
    EXPECT_EQ(hurt.attackerTrigger, hb);
    EXPECT_EQ(hurt.victimTriggers, Handles{ha});
    // The Alternate gesture to a was accepted, so the field and the handles reported for that link
    // kind both have to be looked at to see that nothing was recorded.
    EXPECT_EQ(hurt.targets, none);
    EXPECT_EQ(hurt.GetLinkHandles(kAlternateLink), none);
    // The enter event's handle gets into the ordinary Normal list, which shows that the link was
    // really stored and not just let through without a beep.
    EXPECT_EQ(destroyEntity.targets, Handles{enter.GetRuntimeHandle()});

    // Deleting a single link frees it for a new one; removing the attacker clears it whichever node is named.
    camera.RemoveLink(a, kSubjectLink);
    // 0 is how a single-link field says it is empty. The gesture to b that follows was refused
    // while ha was held here, so its success now depends on this reset.
    EXPECT_EQ(camera.lookAtTrigger, 0);
    EXPECT_TRUE(Link(camera, b, kSubjectLink));
    EXPECT_EQ(camera.lookAtTrigger, hb);
    hurt.RemoveLink(a, kSubjectLink);
    EXPECT_EQ(hurt.attackerTrigger, 0);
    aiDriver.RemoveLink(b, kTargetLink);
    // The route was {hb, ha}. Removing the link to b takes out that entry only and leaves the rest
    // in place.
    EXPECT_EQ(aiDriver.route, Handles{ha});
    // A deleted node leaves no stale single link behind to block a new one.
    ASSERT_TRUE(document->RemoveNode(a));
    // The sound's anchor, the pedestrian's target and the car control's aim all held ha when a was
    // removed, and each had already refused a second link because of it. Removing the node has to
    // reset such single fields in every kind that points at it, otherwise the three checks below
    // would stay false for good.
    EXPECT_EQ(sound.anchorTrigger, 0);
    EXPECT_TRUE(sound.CanStartLink(kSubjectLink));
    EXPECT_TRUE(ped.CanStartLink(kTargetLink));
    EXPECT_TRUE(control.CanStartLink(kTargetLink));
}

// The dialog counts colours from 1 and the runtime field from 0, so opening adds 1 and confirming
// subtracts 1 with a floor of 0. The conversion back may run only when the user changed the
// number; otherwise a file's odd value would be altered just by pressing OK.
TEST_F(qxEditActionKindTest, CreateCarShowsTheColourFromOneKeepsVelocityXAndYAndNeverStoresANegativeColour)
{
    auto& car = AddNode<qxEditCreateCarTrigger>(100, 600);
    // Confirm returns the form as it was first shown, before the edit is applied. That is why the
    // result still reads 1, for a new node's colour 0, although 3 was typed and 2 was stored.
    qxSettingsForm shown = Confirm(car, SetInt(qxEditCreateCarTrigger::kColourControl, 3));
    EXPECT_EQ(shown.GetInt(qxEditCreateCarTrigger::kColourControl, 0), 1);
    EXPECT_EQ(car.colour, 2);

    // Adding 1 to this value for display would overflow a signed integer, so the dialog has to
    // stop at the maximum and show the same number that is stored.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // With 2 stored, 3 is shown; typing 0, -5 or the smallest integer all end at 0, and the last
    // of these would overflow if 1 were subtracted before the floor is applied. Typing 8 stores 7.
    // A stored -1 shows 0 and stays -1 when left alone, whereas converting it back regardless
    // would turn it into 0.
    const struct
    {
        int32_t stored;
        int32_t shown;
        // None: confirmed as shown.
        std::optional<int32_t> typed;
        int32_t stores;
    } colours[] = {
        {2, 3, 0, 0},
        {2, 3, -5, 0},
        {2, 3, std::numeric_limits<int32_t>::min(), 0},
        {2, 3, 1, 0},
        {0, 1, 8, 7},
        {2, 3, std::nullopt, 2},
        // Values no dialog would store, kept when confirmed as shown; the largest does not overflow.
        {-1, 0, std::nullopt, -1},
        {kMax, kMax, std::nullopt, kMax},
    };
    for (const auto& c : colours)
    {
        // Written straight into the field so that each row starts from its own value and not from
        // what the row before it stored.
        car.colour = c.stored;
        const std::optional<int32_t> typed = c.typed;
        // With no typed value the edit does nothing and OK is pressed on the form as shown. The
        // optional is needed because 0 is itself one of the typed cases and could not double as a
        // marker for nothing typed.
        qxSettingsForm form = Confirm(car, [typed](qxSettingsForm& f) {
            if (typed)
                f.Find(qxEditCreateCarTrigger::kColourControl)->intValue = *typed;
        });
        EXPECT_EQ(form.GetInt(qxEditCreateCarTrigger::kColourControl, 0), c.shown) << c.stored;
        EXPECT_EQ(car.colour, c.stores) << c.stored;
    }

    // A loaded forward velocity shows alone; x and y survive the dialog, unchanged or with a new z.
    car.velocity = {5.0f, 0.5f, 20.0f};
    // The form has a single velocity number, the forward one, which is z. The 5 and 0.5 in x and y
    // are deliberately not zero: a dialog that rebuilt the whole vector from its one number would
    // wipe them, and the checks below would notice.
    qxSettingsForm form = ConfirmUnchanged(car);
    EXPECT_EQ(form.GetFloat(qxEditCreateCarTrigger::kVelocityControl, 0.0f), 20.0f);
    EXPECT_EQ(car.velocity.x, 5.0f);
    EXPECT_EQ(car.velocity.y, 0.5f);
    EXPECT_EQ(car.velocity.z, 20.0f);
    Confirm(car, SetFloat(qxEditCreateCarTrigger::kVelocityControl, 30.0f));
    EXPECT_EQ(car.velocity.x, 5.0f);
    EXPECT_EQ(car.velocity.z, 30.0f);

    Confirm(car, [](qxSettingsForm& f) {
        f.Find(qxEditCreateCarTrigger::kTypeControl)->text = u"Taxi";
        f.Find(qxEditCreateCarTrigger::kHornControl)->intValue = 1;
        f.Find(qxEditCreateCarTrigger::kDriverControl)->text = u"Boss";
    });
    EXPECT_EQ(car.carType, qxString(u"Taxi"));
    EXPECT_EQ(car.horn, 1);
    EXPECT_EQ(car.driverName, qxString(u"Boss"));
    // Only the car type feeds the summary. The horn and the driver name confirmed in the same
    // dialog add no line.
    EXPECT_EQ(Lines(car), std::vector<std::string>{"Type: Taxi"});
}

TEST_F(qxEditActionKindTest, CarAndPedestrianTypesComeFromLooseFilesAndThePackOnceEachInAFixedOrder)
{
    qxTestFolder folder;
    // Four sources are set up to collide: Taxi exists both loose and packed, van only loose, Bus
    // only packed, and the text file beside them has the wrong extension and must not become a
    // type. Pedestrian types take their name from the folder and not from the file inside it, so
    // Body never appears.
    folder.Write("Vehicles/Taxi.QXC", "loose");
    folder.Write("Vehicles/van.qxc", "loose");
    folder.Write("Vehicles/Readme.txt", "-");
    folder.Write("Pedestrians/Walker/Body.QXM", "-");
    // The pack lists its names upper-cased; the loose spelling of a name in both wins.
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Vehicles/Taxi.QXC", Bytes("packed"), true},
                                      {"Vehicles/Bus.QXC", Bytes("packed"), true},
                                      {"Pedestrians/Runner/", {}, false},
                                      {"Pedestrians/Runner/Body.QXM", Bytes("-"), true}}));
    MountGameFolder();
    // BUS comes out in the pack's upper case because no loose file gives another spelling. Taxi is
    // listed once, in the loose spelling, although the pack has it too.
    EXPECT_EQ(Texts(ListCarTypes()), (std::vector<std::string>{"BUS", "Taxi", "van"}));
    // The pack holds two entries under Runner, the folder itself and the file in it, and they have
    // to collapse into one name.
    EXPECT_EQ(Texts(ListPedestrianTypes()), (std::vector<std::string>{"RUNNER", "Walker"}));

    // The dialog offers them; a stored name in another case, or in no file at all, keeps its text.
    auto& car = AddNode<qxEditCreateCarTrigger>(100, 600);
    // The first name differs from the offered Taxi only in case and the second matches no file.
    // Confirming must not swap either for an entry of the list, since that would change a loaded
    // script without the user asking for it.
    for (const char16_t* stored : {u"taxi", u"Hovercraft"})
    {
        car.carType = stored;
        const qxSettingsForm form = ConfirmUnchanged(car);
        // The type is the first field of the form. It is a text field with suggestions, not a
        // choice by index, and that is what allows it to carry names the list does not contain.
        const qxSettingsField& type = form.fields[0];
        EXPECT_EQ(type.kind, qxSettingsField::Kind::TextList);
        EXPECT_TRUE(type.sorted);
        EXPECT_EQ(Texts(type.choices), (std::vector<std::string>{"BUS", "Taxi", "van"}));
        EXPECT_EQ(car.carType, qxString(stored));
    }
    auto& ped = AddNode<qxEditCreatePed>(300, 600);
    // Typed as Runner while the list offers RUNNER: the text is stored as entered and is not
    // replaced by the listed spelling.
    const qxSettingsForm form = Confirm(ped, SetText(qxEditCreatePed::kTypeControl, u"Runner"));
    EXPECT_EQ(Texts(form.fields[0].choices), (std::vector<std::string>{"RUNNER", "Walker"}));
    EXPECT_EQ(Lines(ped)[0], "Type: Runner");

    // A type added while the editor runs is offered when the dialog next opens.
    folder.Write("Vehicles/Zeppelin.QXC", "loose");
    // Nothing is mounted again after the new file is written, so the list has to be gathered each
    // time the dialog opens. Zeppelin landing after van also shows that the order ignores case;
    // comparing plain character codes would put the capital Z before the small v.
    ConfirmUnchanged(car);
    EXPECT_EQ(Texts(ui.shownForms.back().fields[0].choices),
              (std::vector<std::string>{"BUS", "Taxi", "van", "Zeppelin"}));
}

// Angles are radians in the node and degrees in the form. Going there and back can change the last
// bit of a float, so a field may be converted back only when its number was edited; the exact
// comparisons below guard both the conversion and the fields left alone.
TEST_F(qxEditActionKindTest, CameraShowsDegreesStoresRadiansInSinglePrecisionAndKeepsUntouchedFields)
{
    auto& camera = AddNode<qxEditCreateCameraTrigger>(100, 600);
    const qxSettingsForm form = Confirm(camera, [](qxSettingsForm& f) {
        f.Find(qxEditCreateCameraTrigger::kStartFovControl)->floatValue = 90.0f;
        f.Find(qxEditCreateCameraTrigger::kSmoothEndRotControl)->intValue = 1;
        f.Find(qxEditCreateCameraTrigger::kModeControl)->intValue = 4;
    });
    // Start and end field of view both open at 75 degrees. The comparison allows for rounding
    // because the number shown has been computed from the stored radians.
    EXPECT_FLOAT_EQ(form.fields[1].floatValue, 75.0f);
    EXPECT_FLOAT_EQ(form.fields[2].floatValue, 75.0f);
    // Compared exactly: 90 degrees is half of pi, whose nearest float is 1.5707964. Arithmetic
    // that rounds to a neighbouring float fails here even though the angle would look the same.
    EXPECT_EQ(camera.fovA, 1.5707964f);
    // Not typed over: the radians it came with, bit for bit.
    EXPECT_EQ(camera.fovB, qxCreateCamera::kDefaultFov);
    EXPECT_EQ(camera.smoothEndRot, 1);
    EXPECT_EQ(camera.smoothStartRot, 0);
    // The mode sits in the first line. The other two stay blank but are still there, so the node
    // keeps three lines as when it was placed.
    EXPECT_EQ(Lines(camera), (std::vector<std::string>{"Mode: 4", "", ""}));
    // The same 90 degrees typed into the other field must give the same bits, so both fields have
    // to go through the same conversion. Before this edit the end value was still the untouched
    // default.
    Confirm(camera, SetFloat(qxEditCreateCameraTrigger::kEndFovControl, 90.0f));
    EXPECT_EQ(camera.fovB, 1.5707964f);
}

TEST_F(qxEditActionKindTest, AIDriverSoundAndDestroyAIDriverDialogsShowTheirDefaultsAndFillTheirLines)
{
    auto& driver = AddNode<qxEditCreateAIDriverTrigger>(100, 600);
    qxSettingsForm shown = Confirm(driver, [](qxSettingsForm& f) {
        f.Find(qxEditCreateAIDriverTrigger::kSpawnNearControl)->intValue = 1;
        f.Find(qxEditCreateAIDriverTrigger::kWeaponControlControl)->intValue = 0;
        f.Find(qxEditCreateAIDriverTrigger::kFirstPathNodeControl)->text = u"Node1";
    });
    // Pins the number of controls, so adding one to this dialog or taking one away fails here. The
    // values read from the form next are the defaults it opened with and not the 0 typed for
    // weapon control.
    ASSERT_EQ(shown.fields.size(), 16u);
    EXPECT_EQ(shown.GetInt(qxEditCreateAIDriverTrigger::kWeaponControlControl, 0), 1);
    EXPECT_EQ(shown.GetInt(qxEditCreateAIDriverTrigger::kBoostControlControl, 0), 1);
    EXPECT_EQ(shown.GetFloat(qxEditCreateAIDriverTrigger::kMaxVelocityControl, 0.0f), 1000000.0f);
    EXPECT_EQ(driver.spawnNearTarget, 1);
    EXPECT_EQ(driver.allowWeaponControl, 0);
    EXPECT_EQ(driver.firstPathNode, qxString(u"Node1"));
    // The line labelled Random spawn follows spawnNearTarget: the 1 confirmed above turns it from
    // False to True.
    EXPECT_EQ(Lines(driver)[0], "Random spawn: True");

    auto& sound = AddNode<qxEditCreateSound>(300, 600);
    Confirm(sound, [](qxSettingsForm& f) {
        f.Find(qxEditCreateSound::kNameControl)->text = u"Engine";
        f.Find(qxEditCreateSound::kLoopedControl)->intValue = 1;
        f.Find(qxEditCreateSound::kOffsetYControl)->floatValue = 2.5f;
    });
    // The first line is blank on a new node and takes the sound's name. Spatial was not touched
    // and still reads False, and the offset has no line of its own.
    EXPECT_EQ(Lines(sound), (std::vector<std::string>{"Engine", "Spatial = False", "Looped = True"}));
    EXPECT_EQ(sound.offset.y, 2.5f);

    auto& destroy = AddNode<qxEditDestroyAIDriver>(500, 600);
    Confirm(destroy, SetInt(qxEditDestroyAIDriver::kKeepCarControl, 1));
    EXPECT_EQ(destroy.keepCar, 1);
    EXPECT_EQ(Lines(destroy)[0], "Keep Car : True");
}

TEST_F(qxEditActionKindTest, ChoicesStoreOnlyIndicesTheirTablesNameAndSummariesNeverReadOutsideThem)
{
    auto& ped = AddNode<qxEditCreatePed>(100, 600);
    auto& modify = AddNode<qxEditModifyPed>(300, 600);
    auto& control = AddNode<qxEditControlItem>(500, 600);
    auto& give = AddNode<qxEditGiveItem>(700, 600);
    auto& character = AddNode<qxEditCreateCharacter>(900, 600);
    auto& hurt = AddNode<qxEditHurtEntity>(100, 800);

    // One row for each field that is an index into a table of texts. The pointer lets the loop
    // read and overwrite the runtime field directly, past the dialog, which is how a file can
    // bring in values the dialog would refuse. The first check of a row compares with the default,
    // so nothing may change that field beforehand.
    const struct
    {
        const char* what;
        qxEditNode& node;
        int32_t control;
        // The runtime field.
        int32_t* field;
        std::vector<std::string> texts;
        int32_t byDefault;
    } choices[] = {
        {"pedestrian mode",
         ped,
         qxEditCreatePed::kModeControl,
         &ped.mode,
         {"Idle", "Walk", "Run", "Dead", "Stand Fire", "Walk Fire", "Run Fire", "Fire", "Launch", "Pray",
          "AI Terrorist 1"},
         0},
        {"modified mode",
         modify,
         qxEditModifyPed::kModeControl,
         &modify.mode,
         {"Idle", "Walk", "Run", "Dead", "Stand Fire", "Walk Fire", "Run Fire", "Fire", "Launch", "Pray",
          "AI Terrorist 1"},
         0},
        {"control",
         control,
         qxEditControlItem::kControlControl,
         &control.controlKind,
         {"Boost", "Special", "Weapon", "Horn"},
         2},
        {"switch", control, qxEditControlItem::kSwitchControl, &control.controlValue, {"Stop", "Start"}, 1},
        {"item",
         give,
         qxEditGiveItem::kItemControl,
         &give.itemKind,
         {"Nothing", "No special", "No weapon", "Boost", "Rock", "Airstrike", "Flamer", "Mines", "Minigun", "Missile",
          "Rocket"},
         0},
        {"weapon",
         character,
         qxEditCreateCharacter::kWeaponControl,
         &character.weaponType,
         {"None", "Rifle-Sniper", "Rifle-Grenade"},
         0},
        {"damage type",
         hurt,
         qxEditHurtEntity::kTypeControl,
         &hurt.damageType,
         {"Fire", "Explosion", "Bullet", "Hit"},
         3},
    };
    // Two rows share the car control node. The control row ends with controlKind at the largest
    // integer, so the switch row then opens the same dialog with a neighbouring field out of range
    // and must still find its own default of 1.
    for (const auto& c : choices)
    {
        SCOPED_TRACE(c.what);
        qxSettingsForm form = ConfirmUnchanged(c.node);
        const qxSettingsField* const field = form.Find(c.control);
        // Guards the pointer read on the next lines. A failure ends the whole test and not just
        // this row, so the rows after it are not run.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->kind, qxSettingsField::Kind::Choice);
        EXPECT_EQ(Texts(field->choices), c.texts);
        EXPECT_EQ(field->intValue, c.byDefault);
        EXPECT_EQ(*c.field, c.byDefault);
        // The last entry chosen is stored.
        const int32_t last = static_cast<int32_t>(c.texts.size()) - 1;
        // For the weapon, with three texts, this is 2; the value 3 tried below is then the first
        // one past the table.
        Confirm(c.node, SetInt(c.control, last));
        EXPECT_EQ(*c.field, last);
        // A list left without a choice (-1) or a value past the table keeps what was stored.
        Confirm(c.node, SetInt(c.control, -1));
        EXPECT_EQ(*c.field, last);
        Confirm(c.node, SetInt(c.control, last + 1));
        EXPECT_EQ(*c.field, last);
        // An index from a file that names no entry shows as such and survives a confirmed dialog.
        for (const int32_t stored : {-1, last + 1, std::numeric_limits<int32_t>::max()})
        {
            *c.field = stored;
            // The field was written without a dialog, so the lines are rebuilt by hand. For these
            // values that means looking up a text with an index outside the table, which has to be
            // caught before the table is read.
            c.node.RefreshSummary();
            // The form is a temporary that lives until the end of this expression, so the pointer
            // from Find has to be used here and cannot be kept for a later line.
            EXPECT_EQ(ConfirmUnchanged(c.node).Find(c.control)->intValue, stored);
            EXPECT_EQ(*c.field, stored);
        }
    }

    // What the summaries show for indices outside the tables: the mode's number, an empty item name.
    ped.mode = 11;
    // The values sit just outside their tables: the modes and the items have 11 entries, 0 to 10,
    // and the controls have 4, 0 to 3. Together with -1 they cover both ends of the range.
    modify.mode = -1;
    control.controlKind = 4;
    control.controlValue = -1;
    give.itemKind = 11;
    // The list type is spelt out because the four addresses have different types, and a bare
    // braced list in a range-based for would not compile without one common type.
    for (qxEditNode* const node : std::initializer_list<qxEditNode*>{&ped, &modify, &control, &give})
        node->RefreshSummary();
    EXPECT_EQ(Lines(ped)[1], "Mode: 11");
    EXPECT_EQ(Lines(modify)[0], "Mode: -1");
    EXPECT_EQ(Lines(control), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Lines(give)[0], "");

    // The picks the dialog was given: Run, Horn and Stop, Missile.
    Confirm(ped, SetInt(qxEditCreatePed::kModeControl, 2));
    EXPECT_EQ(ped.mode, 2);
    EXPECT_EQ(Lines(ped)[1], "Mode: Run");
    // Both fields start out of range, at 4 and -1. An invalid stored index must not stop a valid
    // choice from replacing it, and after a confirmed dialog the lines follow without a call to
    // RefreshSummary.
    Confirm(control, [](qxSettingsForm& f) {
        f.Find(qxEditControlItem::kControlControl)->intValue = 3;
        f.Find(qxEditControlItem::kSwitchControl)->intValue = 0;
    });
    EXPECT_EQ(Lines(control), (std::vector<std::string>{"Horn", "Stop"}));
    Confirm(give, SetInt(qxEditGiveItem::kItemControl, 9));
    EXPECT_EQ(Lines(give)[0], "Missile");
    // The flag no control reaches goes through.
    control.lastOnly = 1;
    give.lastOnly = 1;
    ConfirmUnchanged(control);
    ConfirmUnchanged(give);
    EXPECT_EQ(control.lastOnly, 1);
    EXPECT_EQ(give.lastOnly, 1);
}

TEST_F(qxEditActionKindTest, ModifyPedScreenImageCharacterAndBossDialogsStoreWhatWasConfirmed)
{
    auto& modify = AddNode<qxEditModifyPed>(100, 600);
    Confirm(modify, [](qxSettingsForm& f) {
        f.Find(qxEditModifyPed::kSetHealthControl)->intValue = 1;
        f.Find(qxEditModifyPed::kHealthControl)->floatValue = 80.0f;
        f.Find(qxEditModifyPed::kAnimationControl)->text = u"Wave";
    });
    EXPECT_EQ(modify.setHealth, 1);
    EXPECT_EQ(modify.health, 80.0f);
    // The name is stored although its switch stays 0: each control goes to its own field, and
    // typing an animation name does not turn the animation on.
    EXPECT_EQ(modify.setAnimation, 0);
    EXPECT_EQ(modify.animationName, qxString(u"Wave"));

    // The colour: shown on 0..255, stored through the single-precision 1/255; untouched components stay 1.
    auto& image = AddNode<qxEditScreenImage>(300, 600);
    qxSettingsForm shown = Confirm(image, SetFloat(qxEditScreenImage::kRedControl, 128.0f));
    for (const int32_t control : {qxEditScreenImage::kRedControl, qxEditScreenImage::kGreenControl,
                                  qxEditScreenImage::kBlueControl, qxEditScreenImage::kAlphaControl})
        EXPECT_EQ(shown.GetFloat(control, 0.0f), 255.0f);
    // Compared exactly because the factor is part of the rule: the shown number is multiplied by
    // 1/255 rounded to a float, giving about 0.50196 for 128. Dividing by 255 instead may round
    // differently in the last bit. The looser check below only states the value in readable form.
    EXPECT_EQ(image.colour.r, 128.0f * 0.003921569f);
    EXPECT_NEAR(image.colour.r, 0.50196f, 1e-5f);
    EXPECT_EQ(image.colour.g, 1.0f);
    EXPECT_EQ(image.colour.a, 1.0f);
    EXPECT_EQ(image.shaderName, qxString(u"qxSprite_Alpha.QXS"));
    Confirm(image, [](qxSettingsForm& f) {
        f.Find(qxEditScreenImage::kImageControl)->text = u"Title.QXT";
        f.Find(qxEditScreenImage::kWaitControl)->floatValue = 2.5f;
    });
    EXPECT_EQ(Lines(image), (std::vector<std::string>{"Image: Title.QXT", "Wait: 2.50"}));
    // Red was shown again in the second dialog and not edited. It must keep the very bits of the
    // first conversion and not be converted from the displayed number again.
    EXPECT_EQ(image.colour.r, 128.0f * 0.003921569f);

    // The character: a new node's spawn flag is 0, every time.
    auto& character = AddNode<qxEditCreateCharacter>(500, 600);
    auto& other = AddNode<qxEditCreateCharacter>(700, 600);
    EXPECT_EQ(character.spawnAtPose, 0);
    EXPECT_EQ(other.spawnAtPose, 0);
    qxSettingsForm form = Confirm(character, [](qxSettingsForm& f) {
        f.Find(qxEditCreateCharacter::kNameControl)->text = u"Sniper";
        f.Find(qxEditCreateCharacter::kSpawnControl)->intValue = 1;
    });
    EXPECT_EQ(form.GetFloat(qxEditCreateCharacter::kHealthControl, 0.0f), 150.0f);
    EXPECT_EQ(form.GetFloat(qxEditCreateCharacter::kMaxHealthControl, 0.0f), 150.0f);
    // The second argument is 1 so that it differs from the 0 expected here; a form without this
    // control could not pass by returning it.
    EXPECT_EQ(form.GetInt(qxEditCreateCharacter::kSpawnControl, 1), 0);
    EXPECT_EQ(character.spawnAtPose, 1);
    EXPECT_EQ(Lines(character)[0], "Sniper");

    // The boss: one of the game's kinds; a name from a file that is none of them shows no choice and is kept.
    auto& boss = AddNode<qxEditSpawnBoss>(900, 600);
    // The node stores the boss's name while the form works with an index into the list of kinds. A
    // new node opens on 1, Chopper, and choosing 0 writes the text Tank.
    form = Confirm(boss, SetInt(qxEditSpawnBoss::kKindControl, 0));
    EXPECT_EQ(form.fields[0].kind, qxSettingsField::Kind::Choice);
    EXPECT_EQ(Texts(form.fields[0].choices), (std::vector<std::string>{"Tank", "Chopper", "Rock"}));
    EXPECT_EQ(form.fields[0].intValue, 1);
    EXPECT_EQ(boss.bossKind, qxString(u"Tank"));
    EXPECT_EQ(Lines(boss)[0], "Tank");
    boss.bossKind = u"Ufo";
    form = ConfirmUnchanged(boss);
    // -1 stands for no choice. Confirming with it leaves the stored name alone, so a script naming
    // an unknown boss can be opened and confirmed without losing the name.
    EXPECT_EQ(form.fields[0].intValue, -1);
    EXPECT_EQ(boss.bossKind, qxString(u"Ufo"));
    Confirm(boss, SetInt(qxEditSpawnBoss::kKindControl, 2));
    EXPECT_EQ(boss.bossKind, qxString(u"Rock"));

    // OK and Cancel only: nothing to store, OK still reports a change.
    auto& characterAI = AddNode<qxEditCreateCharacterAI>(100, 800);
    auto& modCharacter = AddNode<qxEditModCharacter>(300, 800);
    EXPECT_TRUE(ConfirmUnchanged(characterAI).fields.empty());
    EXPECT_TRUE(ConfirmUnchanged(modCharacter).fields.empty());
}

// The volume is a float and the slider has whole positions from 0 to 100, so showing a volume
// rounds it. The rounded position may be written back only when the slider was moved; otherwise
// opening the dialog and pressing OK would turn 0.554 into 0.55.
TEST_F(qxEditActionKindTest, PlayMusicSliderRoundsToTheNearestAndKeepsTheVolumeUnlessMoved)
{
    auto& music = AddNode<qxEditPlayMusic>(100, 600);
    // Every slider position survives being stored and shown again, and confirming it unchanged.
    for (int32_t position = 0; position <= 100; ++position)
    {
        SCOPED_TRACE(position);
        // Starts each pass from a volume that shows another position: 1 for positions 0 to 99 and
        // 0 for position 100. If the slider already stood on the position being tested, nothing
        // would count as moved and the store below would prove nothing.
        music.volume = static_cast<float>(position == 100 ? 0 : 100) * 0.01f;
        Confirm(music, SetInt(qxEditPlayMusic::kVolumeControl, position));
        const float stored = static_cast<float>(position) * 0.01f;
        EXPECT_EQ(music.volume, stored);
        // Checks the conversion by itself first. Were it off by one for some position, the dialog
        // would show a neighbour of what the user had picked.
        EXPECT_EQ(qxEditPlayMusic::VolumeToPosition(stored), position);
        qxSettingsForm form = ConfirmUnchanged(music);
        EXPECT_EQ(form.GetInt(qxEditPlayMusic::kVolumeControl, -1), position);
        EXPECT_EQ(music.volume, stored);
    }
    // Volumes between positions or past the end show the nearest position and are kept unless moved.
    const struct
    {
        float volume;
        // 0.999 gives 99.9 and shows 100, and 0.556 gives 55.6 and shows 56; cutting off the
        // fraction would show 99 and 55. 1.5 and -0.5 are held to the ends of the slider. A value
        // that is not a number needs a case of its own, as converting it to an integer is
        // undefined in C++, and it shows 0.
        int32_t shown;
    } volumes[] = {{0.999f, 100}, {0.554f, 55}, {0.556f, 56}, {1.5f, 100}, {-0.5f, 0}, {std::nanf(""), 0}};
    for (const auto& v : volumes)
    {
        music.volume = v.volume;
        qxSettingsForm form = ConfirmUnchanged(music);
        EXPECT_EQ(form.Find(qxEditPlayMusic::kVolumeControl)->kind, qxSettingsField::Kind::Slider);
        EXPECT_EQ(form.GetInt(qxEditPlayMusic::kVolumeControl, -1), v.shown) << v.volume;
        // A value that is not a number compares unequal even to itself, so the ordinary comparison
        // would fail although the volume had been kept.
        if (std::isnan(v.volume))
            EXPECT_TRUE(std::isnan(music.volume));
        else
            EXPECT_EQ(music.volume, v.volume);
    }
    // Starts from the not-a-number volume the last row left, shown as position 0. Moving the
    // slider has to replace even that with a normal volume.
    Confirm(music, SetInt(qxEditPlayMusic::kVolumeControl, 55));
    EXPECT_EQ(music.volume, 0.55f);

    // "Immediate Stop" acts on the live node only: the file does not carry it.
    Confirm(music, [](qxSettingsForm& f) {
        f.Find(qxEditPlayMusic::kImmediateStopControl)->intValue = 1;
        f.Find(qxEditPlayMusic::kNameControl)->text = u"Chase.ogg";
    });
    EXPECT_EQ(music.immediateStop, 1);
    EXPECT_EQ(Lines(music)[0], "Chase.ogg");
    // The node is linked below the root before saving. Nodes are read back with the root first,
    // which makes the music node number 1 in the reopened document.
    Root().targets = {music.GetRuntimeHandle()};
    const auto reopened = OpenBytes(SaveBytes(*document));
    // The reopened document owns the node and this pointer only borrows it. The cast gives null if
    // the file came back as another class, and the assertion stops the test before the pointer is
    // used.
    auto* const read = dynamic_cast<qxEditPlayMusic*>(reopened->GetNodes()[1].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->immediateStop, 0);
    EXPECT_EQ(read->musicName, qxString(u"Chase.ogg"));
    EXPECT_EQ(Lines(*read)[0], "Chase.ogg");
}

TEST_F(qxEditActionKindTest, PosesFromTheGameLandWhereEachKindKeepsThem)
{
    // All components of both values differ, so one that is swapped, dropped or given the wrong
    // sign shows up in the checks below.
    const qxVector3 at{1.0f, 2.0f, 3.0f};
    const qxQuaternion turn{0.1f, 0.2f, 0.3f, 0.927f};

    // The camera: pose A or B by the flag, the rotation conjugated.
    auto& camera = AddNode<qxEditCreateCameraTrigger>(100, 600);
    EXPECT_EQ(SendPose(camera, at, turn, 0), 1);
    EXPECT_EQ(camera.posA.z, 3.0f);
    // Conjugating negates x, y and z and keeps w, which for a unit quaternion is the inverse
    // rotation. Of the kinds tested here only the camera stores it this way; the car and the boss
    // keep 0.1 and 0.2 as sent.
    EXPECT_EQ(camera.rotA.x, -0.1f);
    EXPECT_EQ(camera.rotA.y, -0.2f);
    EXPECT_EQ(camera.rotA.z, -0.3f);
    EXPECT_EQ(camera.rotA.w, 0.927f);
    // The flag was 0, so pose B still has its starting values, a zero position and the rotation
    // that turns nothing. The second call, with flag 1, is checked the other way round: A must
    // keep its 1.
    EXPECT_EQ(camera.posB.z, 0.0f);
    EXPECT_EQ(camera.rotB.w, 1.0f);
    EXPECT_EQ(SendPose(camera, {4.0f, 5.0f, 6.0f}, turn, 1), 1);
    EXPECT_EQ(camera.posB.x, 4.0f);
    EXPECT_EQ(camera.rotB.z, -0.3f);
    EXPECT_EQ(camera.posA.x, 1.0f);

    // The pedestrian: turned half round about +Y from the sent rotation, each time.
    auto& ped = AddNode<qxEditCreatePed>(300, 600);
    EXPECT_EQ(SendPose(ped, at, qxQuaternion(), 0), 1);
    EXPECT_EQ(ped.position.y, 2.0f);
    EXPECT_EQ(ped.rotation.x, 0.0f);
    EXPECT_EQ(ped.rotation.y, 1.0f);
    EXPECT_EQ(ped.rotation.z, 0.0f);
    // A half turn about Y has y = sin 90 = 1 and w = cos 90. The float nearest to half of pi lies
    // slightly above it, so the cosine comes out as a tiny negative number and not as 0.
    EXPECT_NEAR(ped.rotation.w, -4.371139e-8f, 1e-12f);
    // Sends the same rotation again to show that the half turn starts from what was sent and not
    // from what is stored. Adding it to the stored rotation would make a full turn and bring y
    // back to about 0.
    SendPose(ped, at, qxQuaternion(), 0);
    EXPECT_EQ(ped.rotation.y, 1.0f);
    EXPECT_NEAR(ped.rotation.w, -4.371139e-8f, 1e-12f);
    // A quarter turn about +Y sent gives three quarters.
    const float s = std::sqrt(0.5f);
    // A quaternion holds half the angle. The quarter turn sent is 45 degrees, the half turn adds
    // 90, and sine and cosine of 135 degrees are s and -s.
    SendPose(ped, at, {0.0f, s, 0.0f, s}, 0);
    EXPECT_NEAR(ped.rotation.y, s, 1e-6f);
    EXPECT_NEAR(ped.rotation.w, -s, 1e-6f);

    // The sound: the offset only.
    auto& sound = AddNode<qxEditCreateSound>(500, 600);
    EXPECT_EQ(SendPose(sound, at, turn, 1), 1);
    EXPECT_EQ(sound.offset.x, 1.0f);
    EXPECT_EQ(sound.minDistance, 100.0f);

    // The car, the character and the boss: position and rotation as sent, nothing else.
    auto& car = AddNode<qxEditCreateCarTrigger>(700, 600);
    auto& character = AddNode<qxEditCreateCharacter>(900, 600);
    auto& boss = AddNode<qxEditSpawnBoss>(100, 800);
    EXPECT_EQ(SendPose(car, at, turn, 1), 1);
    EXPECT_EQ(SendPose(character, at, turn, 0), 1);
    EXPECT_EQ(SendPose(boss, at, turn, 0), 1);
    EXPECT_EQ(car.position.y, 2.0f);
    EXPECT_EQ(car.rotation.x, 0.1f);
    EXPECT_EQ(car.velocity.z, 0.0f);
    EXPECT_EQ(character.rotation.w, 0.927f);
    EXPECT_EQ(character.health, 150.0f);
    // Receiving a pose does not switch on spawnAtPose; that flag is left to the dialog.
    EXPECT_EQ(character.spawnAtPose, 0);
    EXPECT_EQ(boss.position.z, 3.0f);
    EXPECT_EQ(boss.rotation.y, 0.2f);

    // Kinds without a pose do not answer.
    auto& image = AddNode<qxEditScreenImage>(300, 800);
    // The return value tells whether the node took the pose: 0 here, and 1 for each kind above
    // where it is checked.
    EXPECT_EQ(SendPose(image, at, turn, 0), 0);
}

TEST_F(qxEditActionKindTest, EachKindSavesTheRuntimeClassesOwnBytesAndTheGameReadsThemBack)
{
    // Each function fills an object of the runtime class, and its second parameter is the handle
    // to use for link fields; functions that set no link leave it unnamed. The values mostly stay
    // away from the defaults seen in the dialogs, because a field left at its default would come
    // back right even if the save had skipped it.
    const qxRoundTripCase cases[] = {
        RoundTrip<qxCreateCar>(
            "car",
            [](qxCreateCar& o, int32_t other) {
                o.carType = u"Taxi", o.position = {1.0f, 2.0f, 3.0f}, o.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
                o.velocity = {5.0f, 0.0f, 20.0f}, o.health = 500.0f, o.horn = 1, o.driverName = u"Boss";
                o.colour = 3, o.allowSpot = 1, o.boost = 2.0f, o.targets = {other};
            },
            true, "qxEditCreateCarTrigger"),
        RoundTrip<qxCreateAIDriver>(
            "AI driver",
            [](qxCreateAIDriver& o, int32_t other) {
                // The same handle is in the route twice on purpose: a list may name a node more
                // than once, and reading it back must not merge the entries. The boss's trigger
                // list below does the same.
                o.carTriggers = {other}, o.route = {other, other}, o.weaponLevel = 2, o.firstPathNode = u"N1";
                // Boost control and top speed are moved off the 1 and 1000000 that a new AI driver
                // shows in its dialog.
                o.spawnNearTarget = 1, o.allowBoostControl = 0, o.maxVelocity = 50.0f, o.priority = 0.9f;
            },
            true, "qxEditCreateAIDriverTrigger"),
        RoundTrip<qxCreateHumanDriver>(
            "human driver", [](qxCreateHumanDriver& o, int32_t other) { o.sourceTriggers = {other}; }, true,
            "qxEditCreateDriverTrigger"),
        RoundTrip<qxCreateCamera>(
            "camera",
            [](qxCreateCamera& o, int32_t other) {
                o.lookAtTrigger = other, o.cameraMode = 4, o.posA = {1.0f, 2.0f, 3.0f};
                o.rotB = {0.0f, 0.6f, 0.0f, 0.8f}, o.fovA = 1.5707964f, o.fovBlend = 2.0f, o.smoothEndFov = 1;
            },
            true, "qxEditCreateCameraTrigger"),
        RoundTrip<qxCreateSound>("sound",
                                 [](qxCreateSound& o, int32_t other) {
                                     o.anchorTrigger = other, o.soundName = u"Engine", o.spatial = 1;
                                     o.offset = {0.0f, 1.0f, 0.0f}, o.maxDistance = 50.0f, o.looped = 1;
                                 }),
        RoundTrip<qxCreatePed>(
            "pedestrian",
            [](qxCreatePed& o, int32_t other) {
                o.pedType = u"Walker", o.rotation = {0.0f, 1.0f, 0.0f, 0.0f}, o.targetTrigger = other, o.mode = 2;
                o.animationName = u"Wave", o.priority = 0.5f;
            },
            true, "qxEditCreatePed"),
        RoundTrip<qxModifyPed>("modify ped",
                               [](qxModifyPed& o, int32_t other) {
                                   o.setMode = 1, o.mode = 10, o.pedTriggers = {other}, o.targetTrigger = other;
                                   o.setPriority = 1, o.priority = 0.1f;
                               }),
        RoundTrip<qxScreenImage>("screen image",
                                 [](qxScreenImage& o, int32_t) {
                                     o.wait = 2.5f, o.colour = {0.5f, 1.0f, 1.0f, 0.25f}, o.imageName = u"Title";
                                     o.linkFxVolume = 0;
                                 }),
        RoundTrip<qxControlItem>("control",
                                 [](qxControlItem& o, int32_t other) {
                                     // New nodes have 2 and 1 here, so 3 and 0 show that both
                                     // indices are really written, including a 0 that could be
                                     // mistaken for an unset field.
                                     o.carTriggers = {other}, o.controlKind = 3, o.controlValue = 0;
                                     o.aimTrigger = other, o.lastOnly = 1;
                                 }),
        RoundTrip<qxGiveItem>(
            "give", [](qxGiveItem& o, int32_t other) { o.carTriggers = {other}, o.itemKind = 9, o.lastOnly = 1; }),
        RoundTrip<qxCreateCharacter>("character",
                                     [](qxCreateCharacter& o, int32_t) {
                                         o.characterName = u"Sniper", o.weaponType = 2, o.health = 80.0f;
                                         o.position = {1.0f, 2.0f, 3.0f}, o.spawnAtPose = 1;
                                     }),
        RoundTrip<qxSpawnBoss>("boss",
                               [](qxSpawnBoss& o, int32_t other) {
                                   o.bossKind = u"Tank", o.pathTrigger = other, o.bossTriggers = {other, other};
                                   o.position = {0.0f, 5.0f, 0.0f};
                               }),
        RoundTrip<qxCreateCharacterAI>(
            "AI character", [](qxCreateCharacterAI& o, int32_t other) { o.targets = {other}; }, false),
        RoundTrip<qxModifyCharacter>(
            "modify character", [](qxModifyCharacter& o, int32_t other) { o.targets = {other}; }, true,
            "qxEditModCharacter"),
        RoundTrip<qxDestroyAIDriver>("destroy driver", [](qxDestroyAIDriver& o, int32_t) { o.keepCar = 1; }),
        RoundTrip<qxDestroyEntity>("destroy entity", [](qxDestroyEntity& o, int32_t other) { o.targets = {other}; }),
        RoundTrip<qxHurtEntity>("hurt",
                                [](qxHurtEntity& o, int32_t other) {
                                    o.victimTriggers = {other}, o.attackerTrigger = other, o.damageType = 1;
                                    o.damage = 12.5f;
                                }),
        RoundTrip<qxDestroySound>("destroy sound", [](qxDestroySound& o, int32_t other) { o.targets = {other}; }),
        RoundTrip<qxPlayMusic>("music", [](qxPlayMusic& o, int32_t) { o.musicName = u"Chase.ogg", o.volume = 0.55f; }),
    };
    for (const qxRoundTripCase& c : cases)
        ExpectRoundTrip(*this, c);
}

// The file is written with the runtime classes alone, so the lines checked at the end can only
// come from the values read by the editor. No dialog is opened and RefreshSummary is not called.
TEST_F(qxEditActionKindTest, ANodeReadFromAFileShowsItsValuesAtOnce)
{
    qxServerRouter scene;
    qxStartTrigger start;
    qxCreateCharacter character;
    qxCreatePed ped;
    character.characterName = u"Sniper";
    // One past the last mode in the table, so the line has to fall back to the number straight
    // after loading, just as it does after an edit.
    ped.mode = 11;
    scene.AddObject(&start);
    scene.AddObject(&character);
    scene.AddObject(&ped);
    // The start trigger is the handle the dump begins from and the other two objects are linked
    // below it. The order here is the order of the nodes after the root, which the indices 1 and 2
    // below rely on.
    start.targets = {character.GetHandle(), ped.GetHandle()};
    qxMemoryWriter file;
    qxSerializeSave(&scene, qxEditDocument::kDataVersion).WriteDump(file, {start.GetHandle()});
    const auto opened = OpenBytes(file.Bytes());
    // Stops the test if a node is missing, since the next lines index the list without checking.
    ASSERT_EQ(opened->GetNodes().size(), 3u);
    EXPECT_EQ(Lines(*opened->GetNodes()[1]), std::vector<std::string>{"Sniper"});
    EXPECT_EQ(Lines(*opened->GetNodes()[2]), (std::vector<std::string>{"Type: ", "Mode: 11"}));
}

// The document is rebuilt step by step and compared with the stored file byte for byte. The tools,
// their order and the links are thus part of the expected result, and changing one of them here
// calls for a new seed just as a change in the saved format does.
TEST_F(qxEditActionKindTest, TheCommittedSeedOfTheseKindsIsWhatTheEditorWritesToday)
{
    // Every kind of these tools hanging off a dummy by Normal links, with one link of each other kind it takes.
    auto& dummy = AddNode<qxEditDummyTrigger>(300, 100);
    auto& time = AddNode<qxEditTimeTrigger>(500, 100);
    Root().targets = {dummy.GetHandle()};
    int32_t top = 200;
    // The tools of the placement test without 46, in the same order, which is also the order in
    // which they enter the dummy's list.
    for (const int32_t tool : {17, 18, 19, 20, 21, 22, 23, 25, 29, 30, 31, 39, 40, 43, 44, 45, 52, 53})
    {
        qxEditNode& node = Place(tool, 300, top);
        top += 100;
        // Pushed straight into the list and not drawn as a gesture, so the link rules and the
        // consent play no part.
        dummy.targets.push_back(node.GetRuntimeHandle());
        for (const int32_t kind : {kSubjectLink, kTargetLink})
        {
            // Asks each kind what it takes, so the loop needs no table of its own: a sound gets a
            // Subject link and no Target, a pedestrian a Target and no Subject. If a kind's rules
            // change, its links here change with them and the seed no longer matches.
            if (node.CanStartLink(kind))
                node.AddLink(time, kind);
        }
    }
    const std::vector<uint8_t> seed = ReadSeed(std::filesystem::path(MORVANE_EDITOR_SEEDS) / "ActionKinds.qxScript");
    // Any difference in the bytes fails, whether intended or not. Replacing the seed accepts the
    // new output as the reference, so the reason for the difference has to be known first.
    EXPECT_EQ(seed, SaveBytes(*document)) << "write this document's bytes over the seed";
}

} // namespace

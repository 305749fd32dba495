// The mission's header dialog and the node kinds of multiplayer, races, presentation, the world, the mission's end
// and the Rush: what each looks like when placed from the palette, the link rules of the gesture, the settings
// dialogs as forms (teams and their cars, conversions between what is shown and what is stored, indices from files
// that name nothing, line breaks), the poses the game sends, and files: each kind's save is the runtime class's own.
#include "editor/tests/qxEditNodeKindTestKit.h"

#include "editor/nodes/qxEditCheckpoint.h"
#include "editor/nodes/qxEditCreateTextMessage.h"
#include "editor/nodes/qxEditCutSceneBars.h"
#include "editor/nodes/qxEditEndGame.h"
#include "editor/nodes/qxEditEnterEvent.h"
#include "editor/nodes/qxEditFinish.h"
#include "editor/nodes/qxEditHUDLink.h"
#include "editor/nodes/qxEditLoadSky.h"
#include "editor/nodes/qxEditMPAction.h"
#include "editor/nodes/qxEditMPCreateCar.h"
#include "editor/nodes/qxEditMPScoreMenu.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxEditRushCreatePlayer.h"
#include "editor/nodes/qxEditRushEndGame.h"
#include "editor/nodes/qxEditRushStart.h"
#include "editor/nodes/qxEditShowModel.h"
#include "editor/nodes/qxEditTextNote.h"
#include "editor/nodes/qxEditTimeTrigger.h"

#include "base/tests/qxTestFolder.h"

#include "script/actions/qxCreateTextMessage.h"
#include "script/actions/qxCutSceneBars.h"
#include "script/actions/qxEndGame.h"
#include "script/actions/qxHUDLink.h"
#include "script/actions/qxLoadSky.h"
#include "script/actions/qxShowModel.h"
#include "script/actions/qxTextNote.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/multiplayer/qxMPAction.h"
#include "script/multiplayer/qxMPCreateCar.h"
#include "script/multiplayer/qxMPScoreMenu.h"
#include "script/race/qxCheckpoint.h"
#include "script/race/qxFinish.h"
#include "script/rush/qxRushCreatePlayer.h"
#include "script/rush/qxRushEndGame.h"
#include "script/rush/qxRushStart.h"
#include "session/qxGameWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Handles = std::vector<int32_t>;

class qxEditMissionKindTest : public qxEditNodeKindTest
{
  public:
    // The names of the entries a list field shows chosen.
    static std::vector<std::string> Chosen(qxSettingsForm& form, int32_t control)
    {
        const qxSettingsField* const field = form.Find(control);
        std::vector<std::string> names;
        if (field == nullptr)
            return names;
        for (const int32_t index : field->selected)
            names.push_back(ToUtf8(field->choices[static_cast<size_t>(index)]));
        return names;
    }
};

// The mission's team boxes in the order Red, Blue, Green, Gold.
constexpr const int32_t (&kTeamBox)[4] = qxEditMission::kTeamControls;
constexpr const int32_t (&kTeamCars)[4] = qxEditMission::kTeamCarControls;

TEST_F(qxEditMissionKindTest, EveryKindIsPlacedFromItsToolWithItsTitleColoursLinesDialogAndConsentRule)
{
    const qxPlacedKindRow rows[] = {
        {6, "qxEditTextNote", true, {"Text"}, 133, false},
        {24, "qxEditCreateTextMessage", false, {"Icon: ", "Key: 0", "Absolute: True"}, 219, false},
        {33, "qxEditHUDLink", false, {"", "Map", "Increment"}, 242, false},
        {41, "qxEditShowModel", false, {"Models\\Arrow.QXM", "Collision = False"}, 241, true},
        {42, "qxEditCutSceneBars", false, {""}, 0, true},
        {47, "qxEditEndGame", false, {"Silent : False", "Success : False"}, 221, false},
        {51, "qxEditLoadSky", false, {""}, 286, false},
        {55, "qxEditMPCreateCar", false, {"RandomLocations = False"}, 290, false},
        {56, "qxEditMPScoreMenu", false, {""}, 0, false},
        {58, "qxEditMPAction", false, {"Add score"}, 292, true},
        {59, "qxEditCheckpoint", false, {"Time = 20.00", "Hidden = False"}, 293, true},
        {60, "qxEditFinish", false, {"", ""}, 295, true},
        {61, "qxEditRushCreatePlayer", false, {"", ""}, 296, true},
        {62, "qxEditRushEndGame", false, {"Money = 0", "Respect = 0", ""}, 297, true},
    };
    for (const qxPlacedKindRow& row : rows)
        ExpectPlacedKind(*this, row);

    // The Rush start opens nothing and says nothing.
    qxEditNode& start = Place(63, 100, 100);
    EXPECT_EQ(ClassName(start), "qxEditRushStart");
    EXPECT_EQ(start.name, qxString(u"Rush start"));
    EXPECT_EQ(Lines(start), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(start.GetBodyColour(), kActionBody);
    ui.shownForms.clear();
    ui.messages.clear();
    EXPECT_FALSE(start.EditSettings(ui));
    EXPECT_TRUE(ui.shownForms.empty());
    EXPECT_TRUE(ui.messages.empty());

    // A new end-game node writes defined flags: both clear.
    auto& end = AddNode<qxEditEndGame>(100, 300);
    EXPECT_EQ(end.silent, 0);
    EXPECT_EQ(end.success, 0);
}

TEST_F(qxEditMissionKindTest, LinkGesturesFollowEachKindsRulesAndLandInTheirLists)
{
    auto& a = AddNode<qxEditTimeTrigger>(100, 800);
    auto& b = AddNode<qxEditTimeTrigger>(300, 800);
    auto& enter = AddNode<qxEditEnterEvent>(500, 800);
    auto& hud = AddNode<qxEditHUDLink>(100, 1000);
    auto& model = AddNode<qxEditShowModel>(300, 1000);
    auto& bars = AddNode<qxEditCutSceneBars>(500, 1000);
    auto& team = AddNode<qxEditMPCreateCar>(700, 1000);
    auto& score = AddNode<qxEditMPScoreMenu>(900, 1000);
    auto& action = AddNode<qxEditMPAction>(100, 1200);
    auto& gate = AddNode<qxEditCheckpoint>(300, 1200);
    auto& finish = AddNode<qxEditFinish>(500, 1200);
    auto& player = AddNode<qxEditRushCreatePlayer>(700, 1200);
    auto& rushEnd = AddNode<qxEditRushEndGame>(900, 1200);
    auto& rushStart = AddNode<qxEditRushStart>(100, 1400);
    auto& message = AddNode<qxEditCreateTextMessage>(300, 1400);
    const struct
    {
        const char* what;
        qxEditNode& source;
        qxEditNode& to;
        int32_t kind;
        bool made;
    } gestures[] = {
        // The HUD link and the shown model: Normal and Subject only.
        {"HUD by Subject", hud, a, kSubjectLink, true},
        {"HUD by Subject again", hud, b, kSubjectLink, true},
        {"HUD by Target", hud, a, kTargetLink, false},
        {"HUD by Alternate", hud, a, kAlternateLink, false},
        {"model by Subject", model, b, kSubjectLink, true},
        {"model by Target", model, b, kTargetLink, false},
        // Skipping the consent reaches an enter event; the text message asks it and is refused.
        {"model to an enter event", model, enter, kNormalLink, true},
        {"bars to an enter event", bars, enter, kNormalLink, true},
        {"message to an enter event", message, enter, kNormalLink, false},
        // The team: spawn locations by Subject; the score table: teams by Subject.
        {"team by Subject", team, a, kSubjectLink, true},
        {"team by Target", team, a, kTargetLink, false},
        {"score by Subject", score, team, kSubjectLink, true},
        {"score by Alternate", score, team, kAlternateLink, false},
        // The score action: receivers by Subject, one source by Target, no Alternate.
        {"action by Subject", action, a, kSubjectLink, true},
        {"action by Target", action, b, kTargetLink, true},
        {"action by a second Target", action, a, kTargetLink, false},
        {"action by Alternate", action, a, kAlternateLink, false},
        // The gate: Normal and Alternate.
        {"gate by Alternate", gate, a, kAlternateLink, true},
        {"gate by Subject", gate, a, kSubjectLink, false},
        {"gate by Target", gate, a, kTargetLink, false},
        // The finish: every kind, each into its list.
        {"finish by Subject", finish, a, kSubjectLink, true},
        {"finish by Target", finish, b, kTargetLink, true},
        {"finish by Alternate", finish, enter, kAlternateLink, true},
        {"finish by Normal", finish, b, kNormalLink, true},
        // The Rush: only the start takes Target links (its players); the others Normal only.
        {"Rush start by Target", rushStart, player, kTargetLink, true},
        {"Rush start by Subject", rushStart, player, kSubjectLink, false},
        {"Rush start by Alternate", rushStart, player, kAlternateLink, false},
        {"Rush player by Target", player, a, kTargetLink, false},
        {"Rush end by Target", rushEnd, a, kTargetLink, false},
        {"Rush end to an enter event", rushEnd, enter, kNormalLink, true},
    };
    for (const auto& g : gestures)
    {
        SCOPED_TRACE(g.what);
        EXPECT_EQ(Link(g.source, g.to, g.kind), g.made);
    }
    const int32_t ha = a.GetRuntimeHandle();
    const int32_t hb = b.GetRuntimeHandle();
    const int32_t he = enter.GetRuntimeHandle();
    EXPECT_EQ(hud.linkedTriggers, (Handles{ha, hb}));
    EXPECT_EQ(model.subjectTriggers, Handles{hb});
    EXPECT_EQ(model.targets, Handles{he});
    EXPECT_EQ(team.spawnLocations, Handles{ha});
    EXPECT_EQ(score.teamTriggers, Handles{team.GetRuntimeHandle()});
    EXPECT_EQ(action.receivers, Handles{ha});
    EXPECT_EQ(action.sourceTrigger, hb);
    EXPECT_EQ(gate.alternateTargets, Handles{ha});
    EXPECT_EQ(finish.subjectTriggers, Handles{ha});
    EXPECT_EQ(finish.targetTriggers, Handles{hb});
    EXPECT_EQ(finish.alternateTargets, Handles{he});
    EXPECT_EQ(finish.targets, Handles{hb});
    EXPECT_EQ(rushStart.playerTriggers, Handles{player.GetRuntimeHandle()});
    EXPECT_EQ(rushStart.targets, Handles{});

    // Deleting the source frees the score action's Target link for a new one.
    action.RemoveLink(b, kTargetLink);
    EXPECT_EQ(action.sourceTrigger, 0);
    EXPECT_TRUE(Link(action, a, kTargetLink));
    EXPECT_EQ(action.sourceTrigger, ha);
    hud.RemoveLink(a, kSubjectLink);
    EXPECT_EQ(hud.linkedTriggers, Handles{hb});
}

TEST_F(qxEditMissionKindTest, TheMissionDialogShowsTheHeaderAndStoresItBackTeamsInTheirColourOrder)
{
    qxTestFolder folder;
    folder.Write("Vehicles/Van.QXC", "-");
    folder.Write("Vehicles/Bus.QXC", "-");
    folder.Write("Vehicles/Taxi.QXC", "-");
    MountGameFolder();
    qxEditMission& mission = Root();

    // A new mission: Equal Class, Play once, every other flag clear, 1 in each forced colour, no team.
    qxSettingsForm shown = ConfirmUnchanged(mission);
    EXPECT_EQ(shown.dialog, 289);
    EXPECT_EQ(ToUtf8(shown.caption), "Mission");
    const qxSettingsField& ai = *shown.Find(qxEditMission::kAIModeControl);
    EXPECT_EQ(Texts(ai.choices),
              (std::vector<std::string>{"Equal Type", "Equal Color", "Equal Class", "Higher Class", "Lower Class"}));
    EXPECT_EQ(ai.intValue, 2);
    EXPECT_EQ(shown.GetInt(qxEditMission::kPlayOnceControl, 0), 1);
    for (const int32_t control : {qxEditMission::kAllowStartControl, qxEditMission::kPauseOnStartControl,
                                  qxEditMission::kMultiplayControl, kTeamBox[0], kTeamBox[1], kTeamBox[2], kTeamBox[3]})
        EXPECT_EQ(shown.GetInt(control, -1), 0) << control;
    for (const int32_t control : qxEditMission::kForcedColourControls)
        EXPECT_EQ(shown.GetInt(control, 0), 1) << control;
    EXPECT_EQ(Texts(shown.Find(kTeamCars[0])->choices), (std::vector<std::string>{"Bus", "Taxi", "Van"}));
    EXPECT_TRUE(mission.teams.empty());
    EXPECT_EQ(mission.forcedCars[0].colour, 0);
    EXPECT_EQ(mission.aiMode, 2);

    // Red and Gold ticked: two records, Red first; each team's cars are its chosen entries in list order.
    Confirm(mission, [](qxSettingsForm& f) {
        f.Find(kTeamBox[3])->intValue = 1;
        f.Find(qxEditMission::kTeamNameControls[3])->intValue = 44;
        f.Find(kTeamCars[3])->selected = {0};
        f.Find(kTeamBox[0])->intValue = 1;
        f.Find(qxEditMission::kTeamNameControls[0])->intValue = 11;
        f.Find(kTeamCars[0])->selected = {0, 2};
        // Blue's cars without its box are not a team.
        f.Find(kTeamCars[1])->selected = {1};
        f.Find(qxEditMission::kAIModeControl)->intValue = 4;
        f.Find(qxEditMission::kForcedCarControls[1])->text = u"Taxi";
        f.Find(qxEditMission::kForcedColourControls[1])->intValue = 0;
        f.Find(qxEditMission::kForcedColourControls[2])->intValue = 4;
        f.Find(qxEditMission::kNameControl)->intValue = 900;
        f.Find(qxEditMission::kMultiplayControl)->intValue = 1;
    });
    ASSERT_EQ(mission.teams.size(), 2u);
    EXPECT_EQ(mission.teams[0].team, 0);
    EXPECT_EQ(mission.teams[0].nameKey, 11);
    EXPECT_EQ(Texts(mission.teams[0].cars), (std::vector<std::string>{"Bus", "Van"}));
    EXPECT_EQ(mission.teams[1].team, 3);
    EXPECT_EQ(mission.teams[1].nameKey, 44);
    EXPECT_EQ(Texts(mission.teams[1].cars), std::vector<std::string>{"Bus"});
    EXPECT_EQ(mission.aiMode, 4);
    EXPECT_EQ(mission.forcedCars[1].car, qxString(u"Taxi"));
    // A colour typed as 0 stores -1; 4 stores 3, which shows as 4 again.
    EXPECT_EQ(mission.forcedCars[1].colour, -1);
    EXPECT_EQ(mission.forcedCars[2].colour, 3);
    EXPECT_EQ(mission.nameKey, 900);
    EXPECT_EQ(mission.multiplay, 1);

    // The header survives the file and a dialog confirmed unchanged, byte for byte.
    const std::vector<uint8_t> saved = SaveBytes(*document);
    const auto reopened = OpenBytes(saved);
    qxEditMission& read = *reopened->GetMissionRoot();
    shown = ConfirmUnchanged(read);
    EXPECT_EQ(shown.GetInt(qxEditMission::kForcedColourControls[2], 0), 4);
    EXPECT_EQ(shown.GetInt(kTeamBox[0], 0), 1);
    EXPECT_EQ(shown.GetInt(kTeamBox[1], 1), 0);
    EXPECT_EQ(Chosen(shown, kTeamCars[0]), (std::vector<std::string>{"Bus", "Van"}));
    EXPECT_EQ(shown.GetInt(qxEditMission::kTeamNameControls[3], 0), 44);
    EXPECT_EQ(SaveBytes(*reopened), saved);

    // Unticking Red removes its record, its name and its cars.
    Confirm(mission, [](qxSettingsForm& f) { f.Find(kTeamBox[0])->intValue = 0; });
    ASSERT_EQ(mission.teams.size(), 1u);
    EXPECT_EQ(mission.teams[0].team, 3);
    // Cancel changes nothing.
    ui.answer = nullptr;
    EXPECT_FALSE(mission.EditSettings(ui));
    EXPECT_EQ(mission.teams.size(), 1u);
}

TEST_F(qxEditMissionKindTest, TeamCarsNoFileNamesAndRecordsNoBoxShowsSurviveTheMissionDialog)
{
    qxTestFolder folder;
    folder.Write("Vehicles/Bus.QXC", "-");
    folder.Write("Vehicles/Taxi.QXC", "-");
    MountGameFolder();
    qxEditMission& mission = Root();
    // Read from files: a name in another case, a car no file has, a team number no box shows, a second record.
    mission.teams = {{2, 7, {u"TAXI", u"Hovercraft", u"Bus"}}, {9, 1, {u"Bus"}}, {-1, 2, {}}, {2, 8, {u"Bus"}}};
    mission.aiMode = 11;
    mission.forcedCars[0].colour = std::numeric_limits<int32_t>::max();
    qxSettingsForm shown = ConfirmUnchanged(mission);
    // Green's list: the folder's types, the stored spelling of a case-different match, the unknown name at the end.
    const qxSettingsField& green = *shown.Find(kTeamCars[2]);
    EXPECT_EQ(Texts(green.choices), (std::vector<std::string>{"Bus", "TAXI", "Hovercraft"}));
    EXPECT_EQ(Chosen(shown, kTeamCars[2]), (std::vector<std::string>{"Bus", "TAXI", "Hovercraft"}));
    EXPECT_EQ(Texts(shown.Find(kTeamCars[0])->choices), (std::vector<std::string>{"Bus", "Taxi"}));
    // Confirmed unchanged: Green keeps every car (in list order), the records no box shows follow unchanged.
    ASSERT_EQ(mission.teams.size(), 4u);
    EXPECT_EQ(mission.teams[0].team, 2);
    EXPECT_EQ(mission.teams[0].nameKey, 7);
    EXPECT_EQ(Texts(mission.teams[0].cars), (std::vector<std::string>{"Bus", "TAXI", "Hovercraft"}));
    EXPECT_EQ(mission.teams[1].team, 9);
    EXPECT_EQ(mission.teams[2].team, -1);
    EXPECT_EQ(mission.teams[3].team, 2);
    EXPECT_EQ(mission.teams[3].nameKey, 8);
    // An AI mode no item names is kept; the largest colour does not overflow.
    EXPECT_EQ(mission.aiMode, 11);
    EXPECT_EQ(mission.forcedCars[0].colour, std::numeric_limits<int32_t>::max());

    // Without a single car file (the editor run alone mounts no pack) a team still keeps its cars.
    RemoveAllFileSources();
    mission.teams = {{1, 0, {u"Taxi"}}};
    ConfirmUnchanged(mission);
    ASSERT_EQ(mission.teams.size(), 1u);
    EXPECT_EQ(Texts(mission.teams[0].cars), std::vector<std::string>{"Taxi"});
}

TEST_F(qxEditMissionKindTest, PresentationDialogsShowTheRuntimeFieldsAndStoreWhatWasConfirmed)
{
    auto& message = AddNode<qxEditCreateTextMessage>(100, 600);
    Confirm(message, [](qxSettingsForm& f) {
        f.Find(qxEditCreateTextMessage::kIconControl)->text = u"Phone";
        f.Find(qxEditCreateTextMessage::kKeyControl)->intValue = 1204;
        f.Find(qxEditCreateTextMessage::kAbsoluteControl)->intValue = 0;
    });
    EXPECT_EQ(Lines(message), (std::vector<std::string>{"Icon: Phone", "Key: 1204", "Absolute: False"}));
    EXPECT_EQ(message.absolute, 0);

    // The HUD link: five slots and three modes in order; colour shown on 0..255, 128 stores 128 x 1/255.
    auto& hud = AddNode<qxEditHUDLink>(300, 600);
    qxSettingsForm shown = Confirm(hud, [](qxSettingsForm& f) {
        f.Find(qxEditHUDLink::kSlotControl)->intValue = 4;
        f.Find(qxEditHUDLink::kModeControl)->intValue = 2;
        f.Find(qxEditHUDLink::kRedControl)->floatValue = 128.0f;
        f.Find(qxEditHUDLink::kImageControl)->text = u"Blip";
    });
    EXPECT_EQ(Texts(shown.Find(qxEditHUDLink::kSlotControl)->choices),
              (std::vector<std::string>{"Space 1", "Space 2", "Map", "Weapon", "Arrow"}));
    EXPECT_EQ(Texts(shown.Find(qxEditHUDLink::kModeControl)->choices),
              (std::vector<std::string>{"Increment", "Decrement", "Inc/Max"}));
    EXPECT_EQ(shown.GetFloat(qxEditHUDLink::kGreenControl, 0.0f), 255.0f);
    EXPECT_EQ(hud.colour.r, 128.0f * 0.003921569f);
    EXPECT_NEAR(hud.colour.r, 0.50196f, 1e-5f);
    // Not typed over: the stored float bit for bit.
    EXPECT_EQ(hud.colour.g, 1.0f);
    EXPECT_EQ(Lines(hud), (std::vector<std::string>{"Blip", "Arrow", "Inc/Max"}));
    // Numbers that name no entry show empty lines and are kept.
    for (const int32_t slot : {-3, 5, std::numeric_limits<int32_t>::min()})
    {
        hud.hudSlot = slot;
        hud.linkMode = -1;
        ConfirmUnchanged(hud);
        EXPECT_EQ(hud.hudSlot, slot);
        EXPECT_EQ(Lines(hud), (std::vector<std::string>{"Blip", "", ""}));
    }

    // A slot read from a file keeps its sign through the remainder (-7 becomes -2): no name, no read outside.
    qxServerRouter scene;
    qxStartTrigger start;
    qxHUDLink negative;
    negative.hudSlot = -7;
    negative.linkMode = -4;
    scene.AddObject(&start);
    scene.AddObject(&negative);
    start.targets = {negative.GetHandle()};
    qxMemoryWriter file;
    qxSerializeSave(&scene, qxEditDocument::kDataVersion).WriteDump(file, {start.GetHandle()});
    const auto opened = OpenBytes(file.Bytes());
    auto* const read = dynamic_cast<qxEditHUDLink*>(opened->GetNodes()[1].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->hudSlot, -2);
    EXPECT_EQ(Lines(*read), (std::vector<std::string>{"", "", ""}));

    auto& model = AddNode<qxEditShowModel>(500, 600);
    Confirm(model, [](qxSettingsForm& f) {
        f.Find(qxEditShowModel::kModelControl)->text = u"Models\\Star.QXM";
        f.Find(qxEditShowModel::kCollisionControl)->intValue = 1;
    });
    EXPECT_EQ(Lines(model), (std::vector<std::string>{"Models\\Star.QXM", "Collision = True"}));

    auto& sky = AddNode<qxEditLoadSky>(700, 600);
    shown = Confirm(sky, SetText(qxEditLoadSky::kNameControl, u"Dusk"));
    EXPECT_TRUE(shown.fields[0].asciiOnly);
    EXPECT_EQ(sky.skyName, qxString(u"Dusk"));
    EXPECT_EQ(Lines(sky), std::vector<std::string>{"Dusk"});

    auto& end = AddNode<qxEditEndGame>(900, 600);
    shown = Confirm(end, [](qxSettingsForm& f) { f.Find(qxEditEndGame::kSilentControl)->intValue = 1; });
    EXPECT_EQ(ToUtf8(shown.Find(qxEditEndGame::kSuccessControl)->label), "Succes");
    EXPECT_EQ(Lines(end), (std::vector<std::string>{"Silent : True", "Success : False"}));
}

TEST_F(qxEditMissionKindTest, ATextNoteKeepsItsLineBreaksByteForByteAndShowsThemOnOneLine)
{
    auto& note = AddNode<qxEditTextNote>(100, 600);
    // Typed in the box ("\n" from the platform's control): the file gets "\r\n".
    qxSettingsForm shown = Confirm(note, SetText(qxEditTextNote::kTextControl, u"First\nSecond\n\nFourth"));
    EXPECT_EQ(shown.Find(qxEditTextNote::kTextControl)->kind, qxSettingsField::Kind::MultiLineText);
    EXPECT_EQ(note.text, qxString(u"First\r\nSecond\r\n\r\nFourth"));
    EXPECT_EQ(Lines(note), std::vector<std::string>{"First Second  Fourth"});
    // Shown with the control's breaks; confirmed unchanged, the stored text stays.
    shown = ConfirmUnchanged(note);
    EXPECT_EQ(shown.GetText(qxEditTextNote::kTextControl, u""), qxString(u"First\nSecond\n\nFourth"));
    EXPECT_EQ(note.text, qxString(u"First\r\nSecond\r\n\r\nFourth"));

    // Through a file, with breaks another tool wrote: opened, confirmed unchanged and saved byte for byte.
    for (const char16_t* text : {u"A\r\nB", u"Lone\nbreak", u"Old\rMac", u"Mixed\r\n\nend\r\n"})
    {
        SCOPED_TRACE(ToUtf8(text));
        note.text = text;
        Root().targets = {note.GetRuntimeHandle()};
        const std::vector<uint8_t> saved = SaveBytes(*document);
        const auto reopened = OpenBytes(saved);
        auto* const read = dynamic_cast<qxEditTextNote*>(reopened->GetNodes()[1].get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text, qxString(text));
        ConfirmUnchanged(*read);
        EXPECT_EQ(SaveBytes(*reopened), saved);
        EXPECT_EQ(read->summaryLines.GetLine(0).FindCharReverse(u'\n'), -1);
        EXPECT_EQ(read->summaryLines.GetLine(0).FindCharReverse(u'\r'), -1);
    }
    // Line breaks both ways, and the one-line summary, as a table.
    const struct
    {
        const char16_t* stored;
        const char16_t* shown;
        const char16_t* line;
    } breaks[] = {{u"", u"", u""},
                  {u"a\r\nb", u"a\nb", u"a b"},
                  {u"a\r\n", u"a\n", u"a "},
                  {u"\r\n\r\n", u"\n\n", u"  "},
                  {u"a\rb", u"a\rb", u"a b"}};
    for (const auto& c : breaks)
    {
        EXPECT_EQ(ShownLineBreaks(c.stored), qxString(c.shown)) << ToUtf8(c.stored);
        EXPECT_EQ(OneLine(c.stored), qxString(c.line)) << ToUtf8(c.stored);
    }
    EXPECT_EQ(StoredLineBreaks(u"a\nb\r\nc"), qxString(u"a\r\nb\r\nc"));
}

TEST_F(qxEditMissionKindTest, RaceAndMultiplayerDialogsKeepWhatTheyDoNotShowAndNameOnlyKnownActions)
{
    // The team: the forward velocity alone; x and y of a loaded script survive the dialog.
    auto& team = AddNode<qxEditMPCreateCar>(100, 600);
    team.velocity = {3.0f, 4.0f, 12.0f};
    qxSettingsForm shown = ConfirmUnchanged(team);
    EXPECT_EQ(shown.GetFloat(qxCarFieldControls::kVelocity, 0.0f), 12.0f);
    EXPECT_EQ(shown.GetFloat(qxCarFieldControls::kHealth, 0.0f), 1000.0f);
    EXPECT_EQ(shown.GetFloat(qxCarFieldControls::kPriority, 0.0f), 0.5f);
    EXPECT_EQ(team.velocity.x, 3.0f);
    EXPECT_EQ(team.velocity.y, 4.0f);
    Confirm(team, [](qxSettingsForm& f) {
        f.Find(qxCarFieldControls::kVelocity)->floatValue = 30.0f;
        f.Find(qxEditMPCreateCar::kRandomLocationsControl)->intValue = 1;
    });
    EXPECT_EQ(team.velocity.x, 3.0f);
    EXPECT_EQ(team.velocity.z, 30.0f);
    EXPECT_EQ(Lines(team), std::vector<std::string>{"RandomLocations = True"});

    // The score action: "End game" stores 6; a number that names no action is kept and shows an empty line.
    auto& action = AddNode<qxEditMPAction>(300, 600);
    shown = Confirm(action, [](qxSettingsForm& f) {
        f.Find(qxEditMPAction::kActionControl)->intValue = 6;
        f.Find(qxEditMPAction::kValueControl)->intValue = -5;
    });
    EXPECT_EQ(shown.Find(qxEditMPAction::kActionControl)->choices.size(), 7u);
    EXPECT_EQ(action.action, 6);
    EXPECT_EQ(action.value, -5);
    EXPECT_EQ(Lines(action), std::vector<std::string>{"End game"});
    for (const int32_t stored : {-1, 7, std::numeric_limits<int32_t>::max()})
    {
        action.action = stored;
        ConfirmUnchanged(action);
        EXPECT_EQ(action.action, stored);
        EXPECT_EQ(Lines(action), std::vector<std::string>{""});
    }

    // The gate's names and time.
    auto& gate = AddNode<qxEditCheckpoint>(500, 600);
    shown = Confirm(gate, [](qxSettingsForm& f) {
        f.Find(qxEditCheckpoint::kTimeControl)->floatValue = 7.5f;
        f.Find(qxEditCheckpoint::kHiddenControl)->intValue = 1;
        f.Find(qxEditCheckpoint::kSoundControl)->text = u"Gate.WAV";
    });
    EXPECT_EQ(ToUtf8(shown.GetText(qxEditCheckpoint::kMeshControl, u"")), "Checkpoint.QXM");
    EXPECT_EQ(ToUtf8(shown.GetText(qxEditCheckpoint::kSoundControl, u"")), "Checkpoint.WAV");
    EXPECT_EQ(ToUtf8(shown.GetText(qxEditCheckpoint::kHudControl, u"")), "Checkpoint.QXT");
    EXPECT_EQ(gate.soundName, qxString(u"Gate.WAV"));
    EXPECT_EQ(Lines(gate), (std::vector<std::string>{"Time = 7.50", "Hidden = True"}));

    // The finish keeps its two empty lines.
    auto& finish = AddNode<qxEditFinish>(700, 600);
    Confirm(finish, [](qxSettingsForm& f) {
        f.Find(qxEditFinish::kLapCountControl)->intValue = 3;
        f.Find(qxEditFinish::kBonusModelControl)->text = u"Models\\Cup.QXM";
        f.Find(qxEditFinish::kBonusTextControl)->intValue = 77;
    });
    EXPECT_EQ(finish.lapCount, 3);
    EXPECT_EQ(finish.bonusModel, qxString(u"Models\\Cup.QXM"));
    EXPECT_EQ(finish.bonusTextKey, 77);
    EXPECT_EQ(Lines(finish), (std::vector<std::string>{"", ""}));
}

TEST_F(qxEditMissionKindTest, RushDialogsEditThePlayerAndTheWholeListsOfCarsEarnedAndLost)
{
    auto& player = AddNode<qxEditRushCreatePlayer>(100, 600);
    qxSettingsForm shown = Confirm(player, [](qxSettingsForm& f) {
        f.Find(qxEditRushCreatePlayer::kNameControl)->text = u"Player 2";
        f.Find(qxEditRushCreatePlayer::kAllowAIControl)->intValue = 0;
        f.Find(qxEditRushCreatePlayer::kAINameControl)->intValue = 4;
    });
    EXPECT_EQ(ToUtf8(shown.GetText(qxEditRushCreatePlayer::kNameControl, u"")), "Player 1");
    EXPECT_EQ(shown.GetInt(qxEditRushCreatePlayer::kAllowAIControl, 0), 1);
    EXPECT_EQ(shown.GetInt(qxEditRushCreatePlayer::kAllowCarSelectControl, 0), 1);
    EXPECT_EQ(shown.Find(qxEditRushCreatePlayer::kAINameControl)->kind, qxSettingsField::Kind::Int);
    EXPECT_EQ(player.playerName, qxString(u"Player 2"));
    EXPECT_EQ(player.allowAI, 0);
    EXPECT_EQ(player.allowCarSelect, 1);
    EXPECT_EQ(player.aiNameIndex, 4);
    EXPECT_EQ(Lines(player), (std::vector<std::string>{"", ""}));

    // Three earned cars are all shown, one a line, and all kept when confirmed unchanged.
    auto& end = AddNode<qxEditRushEndGame>(300, 600);
    end.earnCars = {u"3", u"17", u"5"};
    end.loseCars = {u"9"};
    shown = ConfirmUnchanged(end);
    EXPECT_EQ(shown.GetText(qxEditRushEndGame::kEarnCarsControl, u""), qxString(u"3\n17\n5"));
    EXPECT_EQ(Texts(end.earnCars), (std::vector<std::string>{"3", "17", "5"}));
    EXPECT_EQ(Texts(end.loseCars), std::vector<std::string>{"9"});
    // Edited lists become their lines, trimmed, blank lines left out; a cleared box empties its list only.
    Confirm(end, [](qxSettingsForm& f) {
        f.Find(qxEditRushEndGame::kEarnCarsControl)->text = u" 3\n\n 21 \r\n5\n";
        f.Find(qxEditRushEndGame::kLoseCarsControl)->text = u"";
        f.Find(qxEditRushEndGame::kMoneyControl)->intValue = 5000;
    });
    EXPECT_EQ(Texts(end.earnCars), (std::vector<std::string>{"3", "21", "5"}));
    EXPECT_TRUE(end.loseCars.empty());
    EXPECT_EQ(end.money, 5000);
    // An end that pays says whether the mission pays it every time it is won, as its root's Play once asks.
    EXPECT_EQ(Lines(end), (std::vector<std::string>{"Money = 5000", "Respect = 0", "Pays the first win only"}));
    end.SetPlayOnce(false);
    EXPECT_EQ(Lines(end), (std::vector<std::string>{"Money = 5000", "Respect = 0", "Pays every win"}));
    // Cancel changes nothing.
    ui.answer = nullptr;
    EXPECT_FALSE(end.EditSettings(ui));
    EXPECT_EQ(end.earnCars.size(), 3u);
}

TEST_F(qxEditMissionKindTest, PosesFromTheGameMoveTheModelAndTheGateButNotTheHudLink)
{
    const qxVector3 at{1.0f, 2.0f, 3.0f};
    const qxQuaternion turn{0.1f, 0.2f, 0.3f, 0.927f};
    auto& model = AddNode<qxEditShowModel>(100, 600);
    auto& gate = AddNode<qxEditCheckpoint>(300, 600);
    auto& hud = AddNode<qxEditHUDLink>(500, 600);
    EXPECT_EQ(SendPose(model, at, turn, 0), 1);
    EXPECT_EQ(SendPose(gate, at, turn, 0), 1);
    SendPose(hud, at, turn, 0);
    EXPECT_EQ(model.position.z, 3.0f);
    EXPECT_EQ(model.rotation.w, 0.927f);
    EXPECT_EQ(Lines(model), (std::vector<std::string>{"Models\\Arrow.QXM", "Collision = False"}));
    EXPECT_EQ(gate.position.y, 2.0f);
    EXPECT_EQ(gate.rotation.x, 0.1f);
    EXPECT_EQ(Lines(hud), (std::vector<std::string>{"", "Map", "Increment"}));
    EXPECT_EQ(hud.hudSlot, 2);
}

TEST_F(qxEditMissionKindTest, EachKindSavesTheRuntimeClassesOwnBytesAndTheGameReadsThemBack)
{
    const qxRoundTripCase cases[] = {
        RoundTrip<qxTextNote>("note", [](qxTextNote& o, int32_t) { o.text = u"Two\r\nlines"; }),
        RoundTrip<qxCreateTextMessage>("message",
                                       [](qxCreateTextMessage& o, int32_t other) {
                                           o.iconName = u"Phone", o.messageKey = 12, o.absolute = 0;
                                           o.targets = {other};
                                       }),
        RoundTrip<qxHUDLink>("HUD",
                             [](qxHUDLink& o, int32_t other) {
                                 o.imageName = u"Blip", o.colour = {0.5f, 1.0f, 0.25f, 1.0f}, o.hudSlot = 1;
                                 o.linkMode = 2, o.linkedTriggers = {other};
                             }),
        RoundTrip<qxShowModel>("model",
                               [](qxShowModel& o, int32_t other) {
                                   o.modelName = u"Models\\Star.QXM", o.collision = 1, o.subjectTriggers = {other};
                                   o.position = {1.0f, 2.0f, 3.0f}, o.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
                               }),
        RoundTrip<qxCutSceneBars>("bars", [](qxCutSceneBars& o, int32_t other) { o.targets = {other}; }),
        RoundTrip<qxLoadSky>("sky", [](qxLoadSky& o, int32_t) { o.skyName = u"Dusk"; }),
        RoundTrip<qxEndGame>("end", [](qxEndGame& o, int32_t) { o.silent = 1; }),
        RoundTrip<qxMPCreateCar>("team",
                                 [](qxMPCreateCar& o, int32_t other) {
                                     o.velocity = {3.0f, 4.0f, 12.0f}, o.health = 50.0f, o.driverName = u"Ace";
                                     o.randomLocations = 1, o.spawnLocations = {other, other};
                                 }),
        RoundTrip<qxMPScoreMenu>("score", [](qxMPScoreMenu& o, int32_t other) { o.teamTriggers = {other}; }),
        RoundTrip<qxMPAction>("action",
                              [](qxMPAction& o, int32_t other) {
                                  o.receivers = {other}, o.sourceTrigger = other, o.action = 4, o.value = 3;
                              }),
        RoundTrip<qxCheckpoint>("gate",
                                [](qxCheckpoint& o, int32_t other) {
                                    o.position = {5.0f, 0.0f, 1.0f}, o.time = 7.5f, o.hidden = 1;
                                    o.alternateTargets = {other}, o.hudImage = u"Gate.QXT";
                                }),
        RoundTrip<qxFinish>("finish",
                            [](qxFinish& o, int32_t other) {
                                o.lapCount = 3, o.alternateTargets = {other}, o.targetTriggers = {other};
                                o.subjectTriggers = {other}, o.bonusModel = u"Models\\Cup.QXM", o.bonusTextKey = 8;
                            }),
        RoundTrip<qxRushCreatePlayer>(
            "Rush player",
            [](qxRushCreatePlayer& o, int32_t) { o.playerName = u"Player 3", o.allowAI = 0, o.aiNameIndex = 2; }),
        RoundTrip<qxRushEndGame>("Rush end",
                                 [](qxRushEndGame& o, int32_t) {
                                     o.respect = 10, o.money = -20, o.earnCars = {u"3", u"4"}, o.loseCars = {u"1"};
                                 }),
        RoundTrip<qxRushStart>("Rush start", [](qxRushStart& o, int32_t other) { o.playerTriggers = {other}; }),
    };
    for (const qxRoundTripCase& c : cases)
        ExpectRoundTrip(*this, c);
}

TEST_F(qxEditMissionKindTest, AFileRaceOrRushOpensWithoutAGameAndItsNodesStayTheDocumentsOwn)
{
    // The editor run alone: objects made without script services, so no game world; no renderer.
    qxServerRouter scene;
    qxStartTrigger start;
    qxFinish finish;
    qxRushStart rushStart;
    qxRushCreatePlayer player;
    finish.bonusModel = u"Models\\Cup.QXM";
    scene.AddObject(&start);
    scene.AddObject(&finish);
    scene.AddObject(&rushStart);
    scene.AddObject(&player);
    start.targets = {finish.GetHandle(), rushStart.GetHandle()};
    rushStart.playerTriggers = {player.GetHandle()};
    qxMemoryWriter file;
    qxSerializeSave(&scene, qxEditDocument::kDataVersion).WriteDump(file, {start.GetHandle()});
    const auto opened = OpenBytes(file.Bytes());
    ASSERT_EQ(opened->GetNodes().size(), 4u);
    auto* const read = dynamic_cast<qxEditFinish*>(opened->GetNodes()[1].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->bonusModel, qxString(u"Models\\Cup.QXM"));
    ConfirmUnchanged(*read);

    // Deleting the player node leaves the start's link list and nothing else pointing at it.
    qxEditNode* const playerNode = opened->GetNodes()[3].get();
    auto* const readStart = dynamic_cast<qxEditRushStart*>(opened->GetNodes()[2].get());
    ASSERT_NE(readStart, nullptr);
    const int32_t playerHandle = playerNode->GetRuntimeHandle();
    EXPECT_EQ(readStart->playerTriggers, Handles{playerHandle});
    ASSERT_TRUE(opened->RemoveNode(*playerNode));
    EXPECT_EQ(opened->GetNodes().size(), 3u);
}

TEST_F(qxEditMissionKindTest, TheCommittedSeedOfTheseKindsIsWhatTheEditorWritesToday)
{
    // Every kind of these tools hanging off a dummy by Normal links, with one link of each other kind it takes.
    auto& dummy = AddNode<qxEditDummyTrigger>(300, 100);
    auto& time = AddNode<qxEditTimeTrigger>(500, 100);
    Root().targets = {dummy.GetHandle()};
    Root().teams = {{0, 5, {u"Taxi"}}, {3, 6, {}}};
    Root().forcedCars[0] = {u"Bus", 2};
    int32_t top = 200;
    for (const int32_t tool : {6, 24, 33, 41, 42, 47, 51, 55, 56, 58, 59, 60, 61, 62, 63})
    {
        qxEditNode& node = Place(tool, 300, top);
        top += 100;
        dummy.targets.push_back(node.GetRuntimeHandle());
        for (const int32_t kind : {kSubjectLink, kTargetLink, kAlternateLink})
        {
            if (node.CanStartLink(kind))
                node.AddLink(time, kind);
        }
    }
    const std::vector<uint8_t> seed = ReadSeed(std::filesystem::path(MORVANE_EDITOR_SEEDS) / "MissionKinds.qxScript");
    EXPECT_EQ(seed, SaveBytes(*document)) << "write this document's bytes over the seed";
}

} // namespace

// The car sections without a screen: which cars are offered, stepping and forcing, the turning by the mouse,
// the single-player section's widgets after scripted clicks, its entry slide and what it draws. Three fixture
// car types with 3, 1 and 2 paint jobs, and language texts that name their keys.
#include "core/tests/qxEngineFixture.h"
#include "tools/SampleCars.h"

#include "base/qxFileWriter.h"
#include "base/qxMemoryWriter.h"
#include "core/qxLanguage.h"
#include "core/qxSpriteBatch.h"
#include "frontend/profile/qxProfile.h"
#include "frontend/select/qxCarPreview.h"
#include "frontend/select/qxNewCarSPSection.h"
#include "ui/qxWidgetMessages.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Table order (case ignored): Alpha, Bravo, charlie.
constexpr int32_t kAlpha = 0;
constexpr int32_t kBravo = 1;
constexpr int32_t kCharlie = 2;

class qxCarSectionTest : public qxEngineTest
{
  protected:
    void SetUp() override
    {
        qxLanguageTable texts;
        for (int32_t key : {50002, 50003, 50006, 50013, 50014, 50015, 50050, 50052, 50300})
            texts.emplace(key, FormatString("T%d", key));
        texts.emplace(50051, u"Money %d");
        texts.emplace(50053, u"Won %d");
        texts.emplace(50054, u"Lost %d");
        texts.emplace(50060, u"A %.1f");
        texts.emplace(50061, u"B %.1f");
        texts.emplace(50062, u"C %.0f");
        texts.emplace(50063, u"D %d");
        texts.emplace(50064, u"E %d");
        for (int32_t rank = 0; rank < 10; ++rank)
            texts.emplace(50210 + rank, FormatString("Rank%d(%%d)", rank));
        texts.emplace(7001, u"Alpha car");
        texts.emplace(7002, u"Bravo car");
        texts.emplace(7003, u"Charlie car");
        qxMemoryWriter language;
        qxLanguage::Save(language, texts, qxLanguage::kNarrowTexts);
        folder.Write("Misc/English.QXL", language.Bytes());
        qxEngineTest::SetUp();

        // Written in an order unlike the table's, one name in lower case.
        WriteCar(u"charlie", 2, 7003);
        WriteCar(u"Bravo", 1, 7002);
        WriteCar(u"Alpha", 3, 7001);
        carTypeTable = std::make_unique<qxCarTypeTable>(qxCarTypeServices{video, nullptr});
        carTypeTable->LoadCarTypes(false);
        ASSERT_EQ(carTypeTable->GetCount(), 3);
        services.engine = &engine;
        services.carTypes = carTypeTable.get();
    }

    // The types hold the video device's textures: they go before the engine does.
    void TearDown() override
    {
        carTypeTable.reset();
        qxEngineTest::TearDown();
    }

    void WriteCar(const char16_t* name, int32_t paints, int32_t nameKey)
    {
        ASSERT_TRUE(WriteSampleCar(name, SampleCarKind::Everyday, paints));
        qxCarSettings settings = SampleCarSettings();
        settings.displayNameKey = nameKey;
        settings.carClass = nameKey - 7000;
        qxFileWriter out(qxString(u"Vehicles\\") + name + u".QXC");
        WriteCarTypeFile(out, settings);
        ASSERT_TRUE(out.IsOpen());
    }

    static void Click(qxCarSection& section, const qxNewWidget& widget)
    {
        qxItemPayload payload{widget.GetId()};
        section.Handle(qxItemClicked, &payload, sizeof payload, 0);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const qxRecordedDraw& draw : batch->Draws())
        {
            if (draw.call == "DrawTextAligned")
                texts.push_back(NarrowString(draw.text));
        }
        return texts;
    }

    const qxRecordedDraw* FindText(const std::string& text) const
    {
        for (const qxRecordedDraw& draw : batch->Draws())
        {
            if (draw.call == "DrawTextAligned" && NarrowString(draw.text) == text)
                return &draw;
        }
        return nullptr;
    }

    // Made once the engine's video device exists: the paint textures come from it.
    std::unique_ptr<qxCarTypeTable> carTypeTable;
    qxCarSectionServices services;
    qxProfile profile;
};

TEST_F(qxCarSectionTest, TheOfferedCarsAreTheUnlockedOnesThatExistElseEveryType)
{
    const struct
    {
        std::vector<qxString> unlocked;
        std::vector<int32_t> offered;
    } cases[] = {
        {{}, {kAlpha, kBravo, kCharlie}},
        {{u"Bravo", u"Missing"}, {kBravo}},
        // Names that all miss would leave nothing to choose: every type instead.
        {{u"Missing", u"Gone"}, {kAlpha, kBravo, kCharlie}},
        // The profile's order, names without regard to case.
        {{u"CHARLIE", u"alpha"}, {kCharlie, kAlpha}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qxCarPreview::SelectableCars(carTypeTable.get(), c.unlocked), c.offered);

    qxCarTypeServices none{};
    const qxCarTypeTable empty(none);
    EXPECT_TRUE(qxCarPreview::SelectableCars(&empty, {}).empty());
    EXPECT_TRUE(qxCarPreview::SelectableCars(nullptr, {u"Alpha"}).empty());
}

TEST_F(qxCarSectionTest, StepsWrapSameChoiceKeepsTheModelAndAForcedCarWins)
{
    qxNewCarSPSection section(services, profile);
    qxCarPreview& preview = section.GetPreview();
    section.SelectCarByName(u"Missing", 2);
    int32_t car = -1;
    int32_t paint = -1;
    section.GetSelection(car, paint);
    EXPECT_EQ(car, kAlpha);
    EXPECT_EQ(paint, 0);
    EXPECT_EQ(preview.GetShowCount(), 1);
    section.SelectCar(kAlpha, 0);
    EXPECT_EQ(preview.GetShowCount(), 1) << "the same car and paint make no new model";

    section.PreviousCar();
    section.GetSelection(car, paint);
    EXPECT_EQ(car, kCharlie) << "previous on the first wraps to the last";
    section.NextCar();
    section.GetSelection(car, paint);
    EXPECT_EQ(car, kAlpha) << "next on the last wraps to the first";

    section.SelectCarByName(u"charlie", 1);
    qxString name;
    EXPECT_TRUE(section.GetSelectedCar(name, paint));
    EXPECT_EQ(name, u"charlie");
    EXPECT_EQ(paint, 1);

    // A forced car: the choice is kept but not shown, and stepping changes nothing.
    EXPECT_TRUE(section.ForceMissionCar(HashCarTypeName(u"Bravo"), 5));
    EXPECT_FALSE(section.ForceMissionCar(HashCarTypeName(u"Bravo"), 0)) << "already forced";
    EXPECT_EQ(preview.GetShownType(), carTypeTable->GetType(kBravo));
    EXPECT_EQ(preview.GetShownPaint(), 0) << "the paint is kept within the type's one paint job";
    section.NextCar();
    section.SelectCar(kAlpha, 2);
    section.GetSelection(car, paint);
    EXPECT_EQ(car, kCharlie);
    EXPECT_EQ(paint, 1);
    EXPECT_TRUE(section.ReleaseMissionCar());
    EXPECT_FALSE(section.ReleaseMissionCar());
    EXPECT_EQ(preview.GetShownType(), carTypeTable->GetType(kCharlie));
    EXPECT_EQ(preview.GetShownPaint(), 1);

    // A hash no type has still shows a type.
    EXPECT_TRUE(preview.ForceCar(HashCarTypeName(u"Nobody"), 0));
    EXPECT_NE(preview.GetShownType(), nullptr);
}

TEST_F(qxCarSectionTest, TheDragStartsOnlyBelowTheTopBandAndFollowsTheSquaredMotion)
{
    qxCarPreview preview(services, {420.0f, 180.0f}, {});
    preview.SetScreenPosition(100.0f, 200.0f);
    const float dt = 0.5f;

    // A press in the top 30 pixels: no drag, the car keeps turning by itself at 1 rad/s.
    preview.Turn({true, true, {300.0f, 229.0f}, 10.0f}, dt);
    EXPECT_FALSE(preview.IsDragging());
    EXPECT_FLOAT_EQ(preview.GetAngle(), 0.5f);
    // A press outside: no drag either.
    preview.Turn({true, true, {99.0f, 300.0f}, 10.0f}, dt);
    EXPECT_FALSE(preview.IsDragging());
    EXPECT_FLOAT_EQ(preview.GetAngle(), 1.0f);

    // Below the band: the angle goes by -sign(dx) dx^2 / 1000, the time step no longer counts.
    preview.Turn({true, true, {300.0f, 230.0f}, 10.0f}, dt);
    EXPECT_TRUE(preview.IsDragging());
    EXPECT_FLOAT_EQ(preview.GetAngle(), 0.9f);
    preview.Turn({false, true, {600.0f, 500.0f}, -20.0f}, dt);
    EXPECT_TRUE(preview.IsDragging()) << "a held drag goes on outside the preview";
    EXPECT_FLOAT_EQ(preview.GetAngle(), 1.3f);
    preview.Turn({false, false, {600.0f, 500.0f}, 30.0f}, dt);
    EXPECT_FALSE(preview.IsDragging());
    EXPECT_FLOAT_EQ(preview.GetAngle(), 1.8f);
}

TEST_F(qxCarSectionTest, ScriptedClicksDriveTheWidgets)
{
    profile.lastCarFlag = 1;
    profile.playerName = u"Driver";
    qxNewCarSPSection section(services, profile);
    int32_t starts = 0;
    section.SetStartHandler([&] { ++starts; });
    section.SelectCarByName(u"Alpha", 0);

    EXPECT_EQ(section.GetPlayerName(), u"Driver");
    EXPECT_EQ(section.GetCarName().text, u"Alpha car");
    ASSERT_EQ(section.GetCarFlagButton().Lines().size(), 2u);
    EXPECT_EQ(section.GetCarFlagButton().Lines()[0].text, u"T50013");
    EXPECT_EQ(section.GetCarFlagButton().Lines()[1].text, u"T50015");
    Click(section, section.GetCarFlagButton());
    EXPECT_FALSE(section.GetCarFlag());
    EXPECT_EQ(section.GetCarFlagButton().Lines()[0].text, u"T50014");

    // Paint rows: one swatch per paint job, none for a type with one paint job.
    ASSERT_NE(section.GetPaintRow(kAlpha), nullptr);
    EXPECT_EQ(section.GetPaintButtons(kAlpha).size(), 3u);
    EXPECT_FLOAT_EQ(section.GetPaintRow(kAlpha)->GetWidth(), 65.0f);
    EXPECT_EQ(section.GetPaintRow(kBravo), nullptr);
    EXPECT_EQ(section.GetPaintButtons(kCharlie).size(), 2u);
    Click(section, *section.GetPaintButtons(kAlpha)[2]);
    int32_t car = -1;
    int32_t paint = -1;
    section.GetSelection(car, paint);
    EXPECT_EQ(paint, 2);
    // A swatch of a row that is not the current car's is not the section's to handle.
    EXPECT_FALSE(section.HandleClick(section.GetPaintButtons(kCharlie)[1]->GetId()));

    Click(section, section.GetNextButton());
    section.GetSelection(car, paint);
    EXPECT_EQ(car, kBravo);
    EXPECT_EQ(paint, 0);
    EXPECT_EQ(section.GetCarName().text, u"Bravo car");
    Click(section, section.GetPreviousButton());
    Click(section, section.GetPreviousButton());
    section.GetSelection(car, paint);
    EXPECT_EQ(car, kCharlie);

    // A mission that prescribes slot 0's car and forbids the car flag.
    qxMissionCars mission;
    mission.forcedCars[0] = {HashCarTypeName(u"bravo"), 0};
    mission.carFlagForbidden = 1;
    section.ApplyMissionCars(&mission);
    EXPECT_FALSE(section.GetPreviousButton().IsVisible());
    EXPECT_FALSE(section.GetNextButton().IsVisible());
    EXPECT_FALSE(section.GetCarFlagButton().IsEnabled());
    EXPECT_EQ(section.GetCarName().text, u"Bravo car");
    section.SetCarFlag(true);
    EXPECT_EQ(section.GetCarFlagButton().Lines()[0].text, u"T50014") << "a forbidden flag reads off";
    Click(section, section.GetNextButton());
    section.GetSelection(car, paint);
    EXPECT_EQ(car, kCharlie) << "the arrows do nothing while a car is forced";
    // The next mission forces the same car in another paint job.
    mission.forcedCars[0] = {HashCarTypeName(u"Alpha"), 1};
    section.ApplyMissionCars(&mission);
    mission.forcedCars[0].paint = 2;
    section.ApplyMissionCars(&mission);
    EXPECT_EQ(section.GetPreview().GetShownType(), carTypeTable->GetType(kAlpha));
    EXPECT_EQ(section.GetPreview().GetShownPaint(), 2);
    // Applied again each frame, with a paint past the type's last: no new model each time.
    mission.forcedCars[0].paint = 9;
    section.ApplyMissionCars(&mission);
    const int32_t shows = section.GetPreview().GetShowCount();
    section.ApplyMissionCars(&mission);
    section.ApplyMissionCars(&mission);
    EXPECT_EQ(section.GetPreview().GetShowCount(), shows);
    EXPECT_EQ(section.GetPreview().GetShownPaint(), 2);

    // Only slot 0 counts in single player; no mission lifts everything.
    qxMissionCars other;
    other.forcedCars[1] = {HashCarTypeName(u"Alpha"), 1};
    section.ApplyMissionCars(&other);
    EXPECT_FALSE(section.GetPreview().IsForced());
    EXPECT_TRUE(section.GetNextButton().IsVisible());
    EXPECT_TRUE(section.GetCarFlagButton().IsEnabled());
    EXPECT_EQ(section.GetCarFlagButton().Lines()[0].text, u"T50013");
    EXPECT_EQ(section.GetCarName().text, u"Charlie car");
    section.ApplyMissionCars(nullptr);
    EXPECT_FALSE(section.GetPreview().IsForced());

    Click(section, section.GetStartButton());
    EXPECT_EQ(starts, 1);
}

// The section as the select menu's layer runs it: input, update and draw each engine frame.
class qxSectionLayer : public qxMLP
{
  public:
    explicit qxSectionLayer(qxCarSection& section) : m_section(section) { stack.Push(&section); }
    void Input() override { m_section.Input(stack); }
    void Update() override { m_section.Update(m_section.UI().Step()); }
    void Render() override
    {
        if (qxSpriteBatch* const batch = m_section.UI().Batch())
            batch->SetVirtualResolution(800.0f, 600.0f);
        m_section.Draw();
    }
    qxFocusStack stack;

  private:
    qxCarSection& m_section;
};

TEST_F(qxCarSectionTest, ThePointerPicksASwatchAndTurnsThePreview)
{
    qxNewCarSPSection section(services, profile);
    section.SelectCarByName(u"Alpha", 0);
    section.Activate();
    qxSectionLayer layer(section);
    engine.SetMLP(&layer, false);
    for (int32_t frame = 0; frame < 150; ++frame)
        Frame();
    ASSERT_FLOAT_EQ(section.GetPosition().x, 300.0f);

    // The back buffer is 640 x 480; the layout is 800 x 600.
    const auto pointAt = [this](float x, float y) {
        input.SetCursorPosition(static_cast<int32_t>(x * 0.8f + 0.5f), static_cast<int32_t>(y * 0.8f + 0.5f));
    };
    const qxRect swatch = section.GetPaintButtons(kAlpha)[1]->GetHitRect();
    pointAt((swatch.left + swatch.right) / 2.0f, (swatch.top + swatch.bottom) / 2.0f);
    Frame();
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    int32_t car = -1;
    int32_t paint = -1;
    section.GetSelection(car, paint);
    EXPECT_EQ(car, kAlpha);
    EXPECT_EQ(paint, 1);

    // A press in the preview below its top band, then 10 pixels of motion: 0.1 radians back.
    const qxPoint at = section.GetPreviewRectPosition();
    pointAt(at.x + 200.0f, at.y + 100.0f);
    Frame();
    const float before = section.GetPreview().GetAngle();
    input.QueuePress(qxMouseButtonFirst);
    Frame();
    EXPECT_TRUE(section.GetPreview().IsDragging());
    input.QueueMotion({10.0f, 0.0f, 0.0f});
    Frame();
    EXPECT_NEAR(section.GetPreview().GetAngle(), before - 0.1f, 1e-5f);
    input.QueueRelease(qxMouseButtonFirst);
    Frame();
    EXPECT_FALSE(section.GetPreview().IsDragging());
    EXPECT_GT(section.GetPreview().GetAngle(), before - 0.1f) << "turning by itself again";
    engine.SetMLP(nullptr, false);
}

TEST_F(qxCarSectionTest, WithoutCarTypesTheSectionIsDisabled)
{
    qxCarTypeServices none{};
    qxCarTypeTable empty(none);
    services.carTypes = &empty;
    profile.unlockedCars = {u"Alpha"};
    qxNewCarSPSection section(services, profile);
    EXPECT_FALSE(section.IsUsable());
    EXPECT_FALSE(section.GetStartButton().IsEnabled());
    EXPECT_FALSE(section.GetNextButton().IsVisible());
    // The select menu's start-up selection must not reach into an empty list.
    section.SelectCarByName(u"Alpha", 0);
    section.NextCar();
    section.PreviousCar();
    int32_t car = 0;
    int32_t paint = 0;
    section.GetSelection(car, paint);
    EXPECT_EQ(car, -1);
    qxString name;
    EXPECT_FALSE(section.GetSelectedCar(name, paint));
    section.Update(0.1f);
    section.Draw();
}

TEST_F(qxCarSectionTest, TheSectionSlidesInAndThePreviewGrowsToItsFullSize)
{
    qxNewCarSPSection section(services, profile);
    section.SelectCar(0, 0);
    section.Activate();
    EXPECT_FLOAT_EQ(section.GetPosition().x, 800.0f);
    EXPECT_FLOAT_EQ(section.GetPreviewRectSize().x, 0.0f);
    section.Update(1.0f / 75.0f);
    EXPECT_LT(section.GetPosition().x, 800.0f);
    EXPECT_GT(section.GetPosition().x, 305.0f);
    EXPECT_FLOAT_EQ(section.GetPreviewRectSize().x, 0.0f) << "the preview waits for the panel";
    for (int32_t frame = 0; frame < 600; ++frame)
        section.Update(1.0f / 75.0f);
    EXPECT_FLOAT_EQ(section.GetPosition().x, 300.0f);
    EXPECT_FLOAT_EQ(section.GetPreviewRectSize().x, 420.0f) << "snapped once within half a pixel";
    EXPECT_FLOAT_EQ(section.GetPreviewRectSize().y, 180.0f);
    EXPECT_FLOAT_EQ(section.GetPreviewRectPosition().x, 300.0f + 230.0f - 210.0f);
    EXPECT_FLOAT_EQ(section.GetPreviewRectPosition().y, 300.0f - 90.0f);
    EXPECT_FLOAT_EQ(section.GetPreview().GetScreenPosition().x, 320.0f);
}

TEST_F(qxCarSectionTest, RanksCutToTheTableAndRacesCountByResult)
{
    const std::pair<int32_t, int32_t> ranks[] = {{3100, 50219}, {-1, 50210},  {-300, 50210},
                                                 {299, 50210},  {300, 50211}, {2999, 50219}};
    for (const auto& [respect, text] : ranks)
        EXPECT_EQ(qxNewCarSPSection::RankText(respect), text) << respect;

    // Only a result of 1 is a win, as for the mission list's greying; any other value (a damaged or hand-edited
    // file) counts as lost, so every entry counts once.
    profile.raceResults = {{u"a", 1}, {u"b", 0}, {u"c", 2}, {u"d", 0}, {u"e", -1}, {u"f", 1}};
    int32_t won = 0;
    int32_t lost = 0;
    qxNewCarSPSection::CountRaces(profile, won, lost);
    EXPECT_EQ(won, 2);
    EXPECT_EQ(lost, 4);
}

TEST_F(qxCarSectionTest, DrawShowsProgressAndTheCarsFiguresAtTheirPlaces)
{
    profile.money = 1234;
    profile.respect = 650;
    profile.raceResults = {{u"a", 1}, {u"b", 0}, {u"c", 0}};
    qxNewCarSPSection section(services, profile);
    section.SelectCarByName(u"charlie", 0);
    for (int32_t frame = 0; frame < 600; ++frame)
        section.Update(1.0f / 75.0f);
    batch->ClearDraws();
    section.Draw();

    const qxPoint origin = section.GetClippedPosition();
    const struct
    {
        const char* text;
        float x;
        float y;
    } expected[] = {
        {"T50050", 160.0f, 80.0f},
        {"Money 1234", 10.0f, 130.0f},
        {"T50052 Rank2(650)", 10.0f, 145.0f},
        {"Won 1", 280.0f, 130.0f},
        {"Lost 2", 280.0f, 145.0f},
        {"A 5.4", 10.0f, 430.0f},
        // The figures stand a 12-pixel font's height with its glow apart.
        {"B 18.1", 10.0f, 446.0f},
        {"C 131", 10.0f, 462.0f},
        {"D 1200", 10.0f, 478.0f},
        {"E 3", 10.0f, 494.0f},
    };
    for (const auto& line : expected)
    {
        const qxRecordedDraw* const draw = FindText(line.text);
        ASSERT_NE(draw, nullptr) << line.text << " among " << ::testing::PrintToString(Texts());
        EXPECT_FLOAT_EQ(draw->position.x, origin.x + line.x) << line.text;
        EXPECT_FLOAT_EQ(draw->position.y, origin.y + line.y) << line.text;
    }
    // The preview's texture, stretched over the full rectangle.
    bool previewDrawn = false;
    for (const qxRecordedDraw& draw : batch->Draws())
    {
        if (draw.texture != nullptr && draw.texture == section.GetPreview().GetTexture())
        {
            previewDrawn = true;
            EXPECT_FLOAT_EQ(draw.destination.right - draw.destination.left, 420.0f);
            EXPECT_FLOAT_EQ(draw.destination.bottom - draw.destination.top, 180.0f);
        }
    }
    EXPECT_TRUE(previewDrawn);
}

} // namespace

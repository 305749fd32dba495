// The presentation, sky and time-scale actions on a headless game world: messages and their voices, the
// cut-scene bars and the subtitle's wrap, the screen image's timeline and effects ducking, the HUD texts and
// blips, the shown model on its carriers, the sky's replacement and the time scale's ramp.
#include "script/tests/qxPresentationFixture.h"

#include "base/tests/qxLogCapture.h"
#include "tools/SampleBuilder.h"

#include "core/qxRecordingSpriteBatch.h"
#include "core/qxTexture.h"
#include "render/qxMeshInstance.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxCreateTextMessage.h"
#include "script/actions/qxCutSceneBars.h"
#include "script/actions/qxHUDLink.h"
#include "script/actions/qxLoadSky.h"
#include "script/actions/qxScreenImage.h"
#include "script/actions/qxShowModel.h"
#include "script/actions/qxTimeScalar.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/machinery/qxCreationLimits.h"
#include "world/qxEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>

namespace
{

using qxPresentationActionTest = qxPresentationTest;

std::vector<qxRecordedDraw> DrawsOf(const qxRecordingSpriteBatch& batch, const std::string& call)
{
    std::vector<qxRecordedDraw> found;
    for (const qxRecordedDraw& draw : batch.Draws())
    {
        if (draw.call == call)
            found.push_back(draw);
    }
    return found;
}

TEST_F(qxPresentationActionTest, ATextMessageReplacesTheLastOnePlaysItsVoiceOrTheBeepAtTheProfileSetting)
{
    folder.Write("Audio/4242.WAV", SampleWav(22050, {std::vector<float>(2205, 0.25f)}));
    auto& withVoice = Add<qxCreateTextMessage>();
    auto& withoutVoice = Add<qxCreateTextMessage>();
    auto& note = AddEntity<qxTriggerNote>();
    withVoice.messageKey = 4242;
    withoutVoice.messageKey = 4243;
    withVoice.targets = {note.GetHandle()};
    // The effects group ducked by a screen image: the message is still heard at the player's setting.
    audio->Volumes().effects.SetVolume(0.0f);
    profile.effects = 0.6f;
    Trigger(withoutVoice, 9);
    Trigger(withVoice, 9);
    EXPECT_EQ(audio->calls, (std::vector<std::string>{"play MessageBeep.WAV 0.6", "play Audio\\4242.WAV 0.6"}));
    ASSERT_EQ(game->GetMessages().size(), 1u);
    EXPECT_EQ(game->GetMessages()[0].text, world->GetEngine().GetLanguages().GetText(4242));
    EXPECT_EQ(note.senders, std::vector<int32_t>{9});
    withVoice.Disable();
    Trigger(withVoice, 9);
    EXPECT_EQ(audio->calls.size(), 2u);
}

TEST(qxSubtitleWrap, LinesAreTheLongestRunsOfWordsThatFitAndAnOverlongFirstWordTakesTheRest)
{
    // Ten pixels a character.
    const auto width = [](const qxString& text) { return 10.0f * static_cast<float>(text.Length()); };
    const std::string seventySeven(77, 'a');
    const std::string thirtyEight(38, 'b');
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"short", "Go west", {"Go west"}},
        {"exactly 770 pixels", thirtyEight + " " + thirtyEight, {thirtyEight + " " + thirtyEight}},
        {"one more word", thirtyEight + " " + thirtyEight + " c", {thirtyEight + " " + thirtyEight, "c"}},
        {"first word too wide", seventySeven + "x tail words", {seventySeven + "x tail words"}},
        {"too wide after a line", "start " + seventySeven + "x more", {"start", seventySeven + "x more"}},
        {"blanks trimmed", "  one  ", {"one"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        for (const qxString& line : qxCutSceneBars::WrapSubtitle(qxString(c.text.c_str()), width))
            lines.push_back(NarrowString(line));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(qxPresentationActionTest, CutSceneBarsDrawTheBarsAndTheWrappedMessageInTheirPassUntilReset)
{
    auto& bars = Add<qxCutSceneBars>();
    auto& note = AddEntity<qxTriggerNote>();
    bars.targets = {note.GetHandle()};
    Render(bars, qxCutSceneBars::kRenderPass);
    EXPECT_TRUE(batch->Draws().empty());

    Trigger(bars, 3);
    EXPECT_EQ(note.senders, std::vector<int32_t>{bars.GetHandle()});
    // No message: the two bars only, black, on the 800 x 600 screen.
    batch->ClearDraws();
    Render(bars, qxCutSceneBars::kRenderPass);
    auto fills = DrawsOf(*batch, "FillRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_TRUE(Same(fills[0].destination, qxRect(0.0f, 0.0f, 800.0f, 100.0f)));
    EXPECT_TRUE(Same(fills[1].destination, qxRect(0.0f, 500.0f, 800.0f, 600.0f)));
    EXPECT_TRUE(Same(fills[0].color, qxColor(0.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(DrawsOf(*batch, "DrawText").empty());
    EXPECT_FALSE(batch->HasVirtualResolution());

    // The fixture's fonts advance 8 pixels a character: 96 fit in 770.
    game->ShowMessage(0, qxString((std::string(60, 'a') + " " + std::string(40, 'b') + " c").c_str()));
    batch->ClearDraws();
    Render(bars, qxCutSceneBars::kRenderPass);
    const auto texts = DrawsOf(*batch, "DrawText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(NarrowString(texts[0].text), std::string(60, 'a'));
    EXPECT_EQ(NarrowString(texts[1].text), std::string(40, 'b') + " c");
    EXPECT_FLOAT_EQ(texts[0].position.x, 15.0f);
    EXPECT_FLOAT_EQ(texts[0].position.y, 533.33f);
    EXPECT_FLOAT_EQ(texts[1].position.y, 565.33f);
    EXPECT_TRUE(texts[0].shadow);
    EXPECT_TRUE(Same(texts[0].color, qxColor(1.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_EQ(texts[0].font, world->GetFont(qxGameFont::Digits22));
    // The bars show the message: the game does not draw it over the scene as well, where its lines would stand
    // above the bar or be cut by it.
    batch->ClearDraws();
    Render(*game, qxGame::kMessagePass);
    EXPECT_TRUE(DrawsOf(*batch, "DrawText").empty());

    batch->ClearDraws();
    Render(bars, qxCutSceneBars::kRenderPass + 1);
    Reset(bars);
    Render(bars, qxCutSceneBars::kRenderPass);
    EXPECT_TRUE(batch->Draws().empty());
    // Without the bars the game draws it.
    Render(*game, qxGame::kMessagePass);
    EXPECT_FALSE(DrawsOf(*batch, "DrawText").empty());
}

TEST_F(qxPresentationActionTest, AScreenImageFadesInHoldsFiresAndFadesOutOnReset)
{
    auto& image = Add<qxScreenImage>();
    EXPECT_FALSE(image.Opacity(10001.0f).has_value());
    struct Point
    {
        float time;
        std::optional<float> k;
    };
    for (const Point& point : {Point{0.0f, 0.0f}, Point{0.25f, 0.5f}, Point{0.5f, 1.0f}, Point{5000.0f, 1.0f},
                               Point{10000.5f, 1.0f}, Point{10000.75f, 0.5f}, Point{10001.0f, std::nullopt}})
    {
        SCOPED_TRACE(point.time);
        const std::optional<float> k = image.Opacity(point.time);
        ASSERT_EQ(k.has_value(), point.k.has_value());
        if (k)
        {
            EXPECT_NEAR(*k, *point.k, 1e-4f);
        }
    }

    auto& note = AddEntity<qxTriggerNote>();
    image.targets = {note.GetHandle()};
    image.linkFxVolume = 0;
    image.colour = {0.0f, 0.0f, 0.0f, 1.0f};
    Trigger(image);
    Run(0.25f, 0.05f);
    // No image: the whole screen in the colour, its alpha the opacity.
    batch->ClearDraws();
    Render(image, qxScreenImage::kRenderPass);
    auto fills = DrawsOf(*batch, "FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_TRUE(Same(fills[0].destination, qxRect(0.0f, 0.0f, 640.0f, 480.0f)));
    EXPECT_NEAR(fills[0].color.a, 0.5f, 1e-3f);
    Render(image, qxScreenImage::kRenderPass - 1);
    EXPECT_EQ(batch->Draws().size(), 1u);

    // Held for as long as the wait, until a reset: the fade-out starts, the targets fire, and half a second
    // later nothing shows.
    Run(60.0f, 0.5f);
    EXPECT_TRUE(note.senders.empty());
    Reset(image);
    Run(kStep);
    EXPECT_EQ(note.senders, std::vector<int32_t>{image.GetHandle()});
    Run(0.45f);
    EXPECT_TRUE(image.Opacity(image.elapsed).has_value());
    Run(0.06f);
    EXPECT_FALSE(image.Opacity(image.elapsed).has_value());
    batch->ClearDraws();
    Render(image, qxScreenImage::kRenderPass);
    EXPECT_TRUE(batch->Draws().empty());
    // A reset after it finished changes nothing.
    Reset(image);
    EXPECT_FALSE(image.Opacity(image.elapsed).has_value());
    EXPECT_EQ(note.senders.size(), 1u);
}

TEST_F(qxPresentationActionTest, AnImageIsLaidOutForTheVirtualScreenAndLetGoOnceFinished)
{
    folder.Write("Textures/Logo.QXT", "QX2");
    engine.GetResources().textures.AddSearchFolder(u"Textures");
    auto& image = Add<qxScreenImage>();
    image.imageName = u"Logo.QXT";
    image.fadeIn = 0.0f;
    image.wait = 1.0f;
    image.fadeOut = 0.0f;
    Trigger(image);
    ASSERT_NE(image.GetImageTexture(), nullptr);
    batch->ClearDraws();
    Render(image, qxScreenImage::kRenderPass);
    const auto sprites = DrawsOf(*batch, "DrawSpriteStretched");
    ASSERT_EQ(sprites.size(), 1u);
    // The fixture's textures are 8 x 8; the screen is 640 x 480.
    EXPECT_TRUE(Same(sprites[0].source, qxRect(0.0f, 0.0f, 8.0f, 8.0f)));
    EXPECT_TRUE(Same(sprites[0].destination, qxRect(0.0f, 0.0f, 6.4f, 6.4f)));
    Run(1.0f);
    Run(3.0f * kStep);
    EXPECT_EQ(image.GetImageTexture(), nullptr);
    engine.GetResources().textures.RemoveSearchFolder(u"Textures");
}

TEST_F(qxPresentationActionTest, DuckedEffectsComeBackToTheSettingWhenTheImageEndsOrGoes)
{
    profile.effects = 0.8f;
    audio->Volumes().effects.SetVolume(0.8f);
    auto& image = Add<qxScreenImage>();
    image.wait = 1.0f;
    Trigger(image);
    Run(0.25f, 0.05f);
    EXPECT_NEAR(audio->Volumes().effects.GetVolume(), 0.4f, 1e-3f);
    Run(1.0f, 0.05f);
    EXPECT_NEAR(audio->Volumes().effects.GetVolume(), 0.0f, 1e-3f);
    Run(0.3f, 0.05f);
    EXPECT_GT(audio->Volumes().effects.GetVolume(), 0.0f);
    EXPECT_LT(audio->Volumes().effects.GetVolume(), 0.8f);
    // The step that ends the fade leaves the effects at the setting, not at the last step's fraction.
    Run(0.5f, 0.05f);
    EXPECT_FLOAT_EQ(audio->Volumes().effects.GetVolume(), 0.8f);
    EXPECT_FALSE(image.IsDucking());

    // Gone while opaque (a mission's end): the game is not left silent.
    Trigger(image);
    Run(0.6f, 0.05f);
    EXPECT_FLOAT_EQ(audio->Volumes().effects.GetVolume(), 0.0f);
    Destroy(image);
    EXPECT_FLOAT_EQ(audio->Volumes().effects.GetVolume(), 0.8f);
}

TEST_F(qxPresentationActionTest, HudTextsShowTheirTriggersAtTheTopRightEachOnce)
{
    auto& count = Add<qxCountTrigger>();
    count.count = 3;
    count.maxCount = 5;
    auto& link = Add<qxHUDLink>();
    link.hudSlot = 0;
    link.linkMode = 2;
    link.linkedTriggers = {count.GetHandle()};
    link.shownTriggers = link.linkedTriggers;
    Render(link, qxHUDLink::kRenderPass);
    EXPECT_TRUE(batch->Draws().empty());
    Trigger(link, 77);
    EXPECT_EQ(link.shownTriggers, std::vector<int32_t>{count.GetHandle()});
    Render(link, qxHUDLink::kRenderPass);
    auto texts = DrawsOf(*batch, "DrawTextAligned");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(NarrowString(texts[0].text), "3/5");
    qxFont* const font = world->GetFont(qxGameFont::Hud19);
    EXPECT_FLOAT_EQ(texts[0].position.x, -font->GetTextWidth(u"3/5") - 10.0f);
    EXPECT_FLOAT_EQ(texts[0].position.y, 10.0f);
    EXPECT_EQ(texts[0].screenAnchor, static_cast<uint32_t>(qxAnchorRight));
    EXPECT_TRUE(texts[0].shadow);

    // Mode 0, slot 1; no slot at all for a negative one.
    link.linkMode = 0;
    link.hudSlot = 1;
    batch->ClearDraws();
    Render(link, qxHUDLink::kRenderPass);
    texts = DrawsOf(*batch, "DrawTextAligned");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(NarrowString(texts[0].text), "3");
    EXPECT_FLOAT_EQ(texts[0].position.y, 60.0f);
    link.hudSlot = -1;
    batch->ClearDraws();
    Render(link, qxHUDLink::kRenderPass);
    EXPECT_TRUE(batch->Draws().empty());

    // Without linked triggers it shows its senders, each once however often it fires; a reset hides them.
    auto& timer = Add<qxTimeTrigger>();
    timer.duration = 30.0f;
    auto& senders = Add<qxHUDLink>();
    senders.hudSlot = 0;
    for (int i = 0; i < 3; ++i)
        Trigger(senders, timer.GetHandle());
    Reset(senders);
    Trigger(senders, count.GetHandle());
    EXPECT_EQ(senders.shownTriggers, (std::vector<int32_t>{timer.GetHandle(), count.GetHandle()}));
    batch->ClearDraws();
    Render(senders, qxHUDLink::kRenderPass);
    EXPECT_EQ(DrawsOf(*batch, "DrawTextAligned").size(), 2u);
    Reset(senders);
    batch->ClearDraws();
    Render(senders, qxHUDLink::kRenderPass);
    EXPECT_TRUE(batch->Draws().empty());
}

TEST_F(qxPresentationActionTest, MapBlipsShowTheLivingEntitiesReported)
{
    folder.Write("Textures/Blip.QXT", "QX2");
    engine.GetResources().textures.AddSearchFolder(u"Textures");
    auto& alive = AddEntity<qxPlacedEntity>();
    auto& dead = AddEntity<qxPlacedEntity>();
    dead.health = 0.0f;
    auto& link = Add<qxHUDLink>();
    link.imageName = u"Blip.QXT";
    link.colour = {1.0f, 0.0f, 0.0f, 1.0f};
    link.linkedTriggers = {Reporter({alive.GetHandle(), dead.GetHandle()})};
    link.shownTriggers = link.linkedTriggers;
    Trigger(link);
    ASSERT_NE(link.GetTexture(), nullptr);
    Render(link, qxHUDLink::kRenderPass);
    const auto blips = DrawsOf(*batch, "DrawSpriteAligned");
    ASSERT_EQ(blips.size(), 1u);
    const qxPoint at = ProjectToRadar(*game, alive.position);
    EXPECT_FLOAT_EQ(blips[0].position.x, at.x);
    EXPECT_FLOAT_EQ(blips[0].position.y, at.y);
    EXPECT_TRUE(Same(blips[0].color, link.colour));
    engine.GetResources().textures.RemoveSearchFolder(u"Textures");
}

TEST_F(qxPresentationActionTest, AShownModelRidesItsCarriersInTheirFrameAndNotTheDeadOnes)
{
    auto& model = Add<qxShowModel>();
    model.position = {0.0f, 5.0f, 0.0f};
    // Without subjects: the placed pose itself.
    auto matrices = model.GameMatrices();
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_FLOAT_EQ(matrices[0].m[3][1], 5.0f);

    auto& car = AddEntity<qxPlacedEntity>();
    auto& quiet = AddEntity<qxReporter>();
    auto& unanswered = AddEntity<qxTriggerNote>();
    car.position = {100.0f, 0.0f, 50.0f};
    // The car lies on its side (a half turn about z): the arrow above its roof is below it in the world.
    car.rotation.RotateAxisPost({0.0f, 0.0f, 1.0f}, 3.14159265f);
    model.subjectTriggers = {Reporter({car.GetHandle()}), quiet.GetHandle(), Reporter({unanswered.GetHandle()})};
    matrices = model.GameMatrices();
    ASSERT_EQ(matrices.size(), 2u);
    const qxVector3 tip = qxVector3(0.0f, 0.0f, 0.0f).TransformPoint(matrices[0]);
    EXPECT_TRUE(Near(tip, {100.0f, -5.0f, 50.0f})) << tip.x << " " << tip.y << " " << tip.z;
    // An entity that says nothing of itself: the identity.
    EXPECT_TRUE(Near(qxVector3(1.0f, 2.0f, 3.0f).TransformPoint(matrices[1]), {1.0f, 2.0f, 3.0f}));
    car.health = 0.0f;
    EXPECT_EQ(model.GameMatrices().size(), 1u);

    // The instance comes with a trigger and goes with a reset.
    EXPECT_EQ(model.GetModel(), nullptr);
    Trigger(model);
    EXPECT_NE(model.GetModel(), nullptr);
    Reset(model);
    EXPECT_EQ(model.GetModel(), nullptr);
}

TEST_F(qxPresentationActionTest, NoMoreModelsThanTheLimitAreShownAtOnce)
{
    const int32_t limit = qxCreationLimits::GetLimit(qxCreationLimits::Kind::Model);
    std::vector<qxShowModel*> models;
    for (int32_t i = 0; i < limit + 3; ++i)
        models.push_back(&Add<qxShowModel>());
    qxLogCapture log;
    for (qxShowModel* const model : models)
        Trigger(*model);
    const auto shown = [&models] {
        return std::count_if(models.begin(), models.end(),
                             [](const qxShowModel* m) { return m->GetModel() != nullptr; });
    };
    EXPECT_EQ(shown(), limit);
    EXPECT_EQ(log.Count("qxShowModel: " + std::to_string(limit) + " shown models live already"), 3);
    // Shown again, a model is made anew and still counts once; gone with a reset, it leaves room for another.
    Trigger(*models[0]);
    EXPECT_NE(models[0]->GetModel(), nullptr);
    EXPECT_EQ(shown(), limit);
    Reset(*models[0]);
    Trigger(*models.back());
    EXPECT_NE(models.back()->GetModel(), nullptr);
    EXPECT_EQ(shown(), limit);
}

TEST_F(qxPresentationActionTest, TwoSkyLoadsLeaveTheSecondAndANameOutsideTheSkiesIsRefused)
{
    folder.Write("Skies/Dusk/Flare.ZKS", "QX2");
    auto& first = Add<qxLoadSky>();
    auto& second = Add<qxLoadSky>();
    auto& escape = Add<qxLoadSky>();
    auto& note = AddEntity<qxTriggerNote>();
    first.skyName = u"Sample";
    second.skyName = u"Dusk";
    escape.skyName = u"..\\Maps";
    escape.targets = {note.GetHandle()};
    Trigger(first);
    ASSERT_NE(world->GetWorld().GetEnvironment(), nullptr);
    EXPECT_EQ(world->GetWorld().GetEnvironment()->GetFolder(), qxString(u"Skies\\Sample"));
    EXPECT_TRUE(world->IsSkyRefreshRequested());
    Trigger(second);
    EXPECT_EQ(world->GetWorld().GetEnvironment()->GetFolder(), qxString(u"Skies\\Dusk"));
    qxLogCapture log;
    Trigger(escape);
    EXPECT_EQ(world->GetWorld().GetEnvironment()->GetFolder(), qxString(u"Skies\\Dusk"));
    EXPECT_EQ(log.Count("is not a sky of the Skies folder"), 1);
    EXPECT_EQ(note.senders.size(), 1u);
}

// Steps of game time as the world gives them: real time scaled by the world's time scale.
class qxTimeScalarTest : public qxPresentationTest
{
  protected:
    void RunSteps(int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload payload{kStep * world->GetTimeScale()};
            world->GetUpdateGroup().Send(qxUpdate, &payload, static_cast<int32_t>(sizeof payload), 0);
        }
    }
    void RunReal(float seconds) { RunSteps(static_cast<int32_t>(seconds / kStep + 0.5f)); }
};

TEST_F(qxTimeScalarTest, SlowMotionRampsInHoldsAndReturnsInRealTimeAndFiresOnce)
{
    auto& slow = Add<qxTimeScalar>();
    auto& note = AddEntity<qxTriggerNote>();
    slow.scale = 0.25f;
    slow.elapsed = slow.GetTotal();
    slow.targets = {note.GetHandle()};
    qxLogCapture log;
    // Counted in steps of 1/75 real second: 18 steps are 0.24 s into the fade-in (k 0.48).
    Trigger(slow);
    RunSteps(18);
    EXPECT_NEAR(world->GetTimeScale(), 0.64f, 0.01f);
    RunSteps(24);
    EXPECT_FLOAT_EQ(world->GetTimeScale(), 0.25f);
    // The hold ends 10.5 real seconds in, at step 787.5.
    RunSteps(745);
    EXPECT_TRUE(note.senders.empty());
    RunSteps(2);
    EXPECT_EQ(note.senders, std::vector<int32_t>{slow.GetHandle()});
    // 10.76 s: 0.26 s into the fade-out (k 0.48).
    RunSteps(18);
    EXPECT_NEAR(world->GetTimeScale(), 0.64f, 0.01f);
    RunSteps(20);
    EXPECT_FLOAT_EQ(world->GetTimeScale(), 1.0f);
    EXPECT_FALSE(slow.IsRunning());
    EXPECT_EQ(note.senders.size(), 1u);
    // One line for the ramp, none for its steps.
    EXPECT_LE(log.Lines().size(), 1u);
}

TEST_F(qxTimeScalarTest, AResetFadesOutFromTheCurrentSpeedAndADestroyedRampGivesNormalSpeedBack)
{
    auto& slow = Add<qxTimeScalar>();
    slow.scale = 0.25f;
    slow.elapsed = slow.GetTotal();
    // Idle: nothing changes.
    Reset(slow);
    EXPECT_FALSE(slow.IsRunning());
    EXPECT_FLOAT_EQ(world->GetTimeScale(), 1.0f);

    Trigger(slow);
    RunReal(2.0f);
    EXPECT_FLOAT_EQ(world->GetTimeScale(), 0.25f);
    Reset(slow);
    // Never a step back at full speed: the speed only rises from here.
    float last = world->GetTimeScale();
    EXPECT_FLOAT_EQ(last, 0.25f);
    for (int i = 0; i < 40; ++i)
    {
        RunReal(kStep);
        EXPECT_GE(world->GetTimeScale(), last);
        last = world->GetTimeScale();
    }
    EXPECT_FLOAT_EQ(world->GetTimeScale(), 1.0f);

    Trigger(slow);
    RunReal(0.25f);
    EXPECT_LT(world->GetTimeScale(), 1.0f);
    Destroy(slow);
    EXPECT_FLOAT_EQ(world->GetTimeScale(), 1.0f);
}

TEST_F(qxTimeScalarTest, AScaleOfZeroIsRefusedOnceAndTheRampStillFiresOnTime)
{
    auto& stop = Add<qxTimeScalar>();
    auto& note = AddEntity<qxTriggerNote>();
    stop.scale = 0.0f;
    stop.wait = 1.0f;
    stop.elapsed = stop.GetTotal();
    stop.targets = {note.GetHandle()};
    qxLogCapture log(0);
    Trigger(stop);
    Trigger(stop);
    RunReal(1.6f);
    EXPECT_FLOAT_EQ(world->GetTimeScale(), 1.0f);
    EXPECT_EQ(note.senders.size(), 1u);
    EXPECT_EQ(log.Count("would stop the game"), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace

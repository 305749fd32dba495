// The front end driven by keys as a player would: the main menu, the options menu and its pages, the credits,
// the quit item; what the pages change in the profile, and what stays in the file.
#include "frontend/tests/qxFrontEndFixture.h"

#include "core/qxInputDevice.h"
#include "frontend/menus/qxClassicMenu.h"
#include "frontend/menus/qxMainMenu.h"
#include "frontend/menus/qxOptionsMenu.h"
#include "ui/qxFontLoader.h"
#include "ui/qxOptionWidget.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr int32_t kEscape = 1;
constexpr int32_t kEnter = 28;
constexpr int32_t kUp = 200;
constexpr int32_t kDown = 208;
constexpr int32_t kRight = 205;

using FrontEnd = qxFrontEndTest;

TEST_F(FrontEnd, PagesAreBuiltAsListed)
{
    Build();
    const qxOptionLists& lists = frontEnd->GetOptionLists();
    EXPECT_EQ(lists.percent.size(), 101u);
    EXPECT_EQ(NarrowString(lists.percent[0]), "0%");
    EXPECT_EQ(NarrowString(lists.percent[100]), "100%");
    EXPECT_EQ(lists.offOn.size(), 2u);
    EXPECT_EQ(lists.threeLevels.size(), 3u);
    EXPECT_EQ(lists.carLightShadows.size(), 4u);
    EXPECT_EQ(lists.adapter.size(), 1u);
    // Rows: Video 13, Audio 4, Controls: selector, spacer, 12 bindings, spacer, 2 options, spacer, back.
    EXPECT_EQ(frontEnd->GetVideoPage()->GetWidgetCount(), 13);
    EXPECT_EQ(frontEnd->GetAudioPage()->GetWidgetCount(), 4);
    EXPECT_EQ(frontEnd->GetControlsPage()->GetWidgetCount(), 19);
    // The rows stand 18 apart about y 277.
    const qxMenuScreen& audio = *frontEnd->GetAudioPage();
    EXPECT_EQ(audio.GetWidget(0)->GetRect().top, 277 - 36);
    EXPECT_EQ(audio.GetWidget(3)->GetRect().top, 277 - 36 + 54);
    // The adapter is shown but never focused.
    EXPECT_FALSE(frontEnd->GetVideoPage()->GetWidget(0)->SetFocus(true));
    EXPECT_EQ(Current(), "Main");
}

TEST_F(FrontEnd, TheFontsAskedForAheadAreTheMenuCaptionsThenTheWorldsButTheOneRasterisedWhenMade)
{
    const std::vector<qxFontRequest> requests = FrontEndFontRequests(engine);
    std::vector<int32_t> sizes;
    for (const qxFontRequest& request : requests)
        sizes.push_back(request.style.size);
    // The 32-pixel captions the first frame draws, then Small14 .. Large45 and Menu8 .. Menu20 without Huge100.
    const std::vector<int32_t> expected = {32, 14, 22, 10, 9, 27, 19, 45, 8, 10, 12, 15, 20};
    EXPECT_EQ(sizes, expected);
}

TEST_F(FrontEnd, KeysWalkTheMenusAndPagesChangeTheProfile)
{
    Build();
    qxProfile& profile = frontEnd->GetProfile();
    qxMainMenu& main = *frontEnd->GetMainMenuLayer();
    Frame(20);
    // Continue is hidden: the menu starts on single player and Up wraps round to quit past it.
    EXPECT_EQ(main.GetCurrentItem(), qxMainMenu::kSinglePlayer);
    Tap(kUp);
    EXPECT_EQ(main.GetCurrentItem(), qxMainMenu::kQuit);
    Tap(kDown);
    Tap(kDown);
    Tap(kDown);
    EXPECT_EQ(main.GetCurrentItem(), qxMainMenu::kOptions);
    // Escape means nothing without the continue item.
    Tap(kEscape);
    EXPECT_EQ(Current(), "Main");

    Tap(kEnter);
    EXPECT_EQ(Current(), "Options");
    Tap(kEnter);
    ASSERT_EQ(Current(), "Video");
    // The Video page opens on the video mode; brightness is three rows below the car-light shadows.
    qxMenuScreen& video = *frontEnd->GetVideoPage();
    EXPECT_EQ(video.GetFocus(), 2);
    while (video.GetFocus() != 9)
        Tap(kDown);
    profile.settings.brightness.Change(95);
    for (int32_t i = 0; i < 8; ++i)
        Tap(kRight);
    // Brightness stops at 100 rather than wrapping round to 0.
    EXPECT_EQ(profile.settings.brightness.current, 100);
    EXPECT_GT(profile.autosaveCountdown, 0.0f);
    Tap(kEscape);
    EXPECT_EQ(Current(), "Options");

    qxOptionsMenu& options = *frontEnd->GetOptionsMenu();
    while (options.GetCurrentItem() != 2)
        Tap(kDown);
    Tap(kEnter);
    ASSERT_EQ(Current(), "Controls");
    // Throttle (row 2) takes the brake's down arrow: the brake's column then shows "None".
    qxMenuScreen& controls = *frontEnd->GetControlsPage();
    while (controls.GetFocus() != 2)
        Tap(kDown);
    Tap(kEnter);
    Tap(kDown);
    EXPECT_EQ(profile.controls.actions[qxActionThrottle].current.primaryCode, kDown);
    EXPECT_EQ(profile.controls.actions[qxActionBrake].current.primaryCode, -1);
    EXPECT_EQ(profile.controls.actions[qxActionBrake].current.primaryName, engine.GetInputDevice()->GetInputName(-1));
    EXPECT_EQ(profile.controllerSets[0].pairs[qxActionThrottle].primary, kDown);
    // Escape leaves the page (the capture has ended), then the options menu.
    Tap(kEscape);
    EXPECT_EQ(Current(), "Options");
    Tap(kEscape);
    EXPECT_EQ(Current(), "Main");

    while (main.GetCurrentItem() != qxMainMenu::kCredits)
        Tap(kDown);
    Tap(kEnter);
    EXPECT_EQ(Current(), "Credits");
    Tap(kEscape);
    EXPECT_EQ(Current(), "Main");
    // Opaque again, the main menu has let go of every page it stood on.
    for (int32_t i = 0; i < 5; ++i)
        Frame(300);
    EXPECT_TRUE(engine.GetMLPStack().empty());

    while (main.GetCurrentItem() != qxMainMenu::kQuit)
        Tap(kDown);
    Tap(kEnter);
    EXPECT_FALSE(engine.IsRunning());

    // The changes are in the file: a new profile reads them back.
    ASSERT_TRUE(profile.Save());
    qxProfile readBack;
    readBack.SetFolder(folder.Path().string());
    readBack.LoadOrDefaults();
    EXPECT_EQ(readBack.settings.brightness.current, 100);
    EXPECT_EQ(readBack.controllerSets[0].pairs[qxActionThrottle].primary, kDown);
    EXPECT_EQ(readBack.controllerSets[0].pairs[qxActionBrake].primary, -1);
}

TEST_F(FrontEnd, TheAudioPageSlidersMoveTheVolumesWhileTheKeyIsHeld)
{
    Build();
    qxProfile& profile = frontEnd->GetProfile();
    profile.settings.effectsVolume.Change(0.5f);
    profile.autosaveCountdown = 0.0f;
    engine.PushMLP(frontEnd->GetAudioPage(), true);
    ASSERT_EQ(Current(), "Audio");
    EXPECT_EQ(frontEnd->GetAudioPage()->GetFocus(), 0);
    // Right held over five frames of 0.1 s: the slider moves by the frames' time.
    input.QueuePress(kRight);
    for (int32_t i = 0; i < 5; ++i)
        Frame(100);
    input.QueueRelease(kRight);
    Frame(100);
    EXPECT_GT(profile.settings.effectsVolume.current, 0.7f);
    EXPECT_LE(profile.settings.effectsVolume.current, 1.0f);
    EXPECT_GT(profile.autosaveCountdown, 0.0f);
    // The preview plays at the slider's value: pitch 1 + value.
    EXPECT_NEAR(frontEnd->GetMenuShared().slider.pitch, 1.0f + profile.settings.effectsVolume.current, 1e-5f);
}

TEST_F(FrontEnd, ContrastDoesNotWrapDownwardsEither)
{
    Build();
    auto* const contrast = static_cast<qxOptionWidget*>(frontEnd->GetVideoPage()->GetWidget(10));
    frontEnd->GetProfile().settings.contrast.Change(1);
    contrast->Previous();
    contrast->Previous();
    EXPECT_EQ(frontEnd->GetProfile().settings.contrast.current, 0);
    // The other selectors wrap.
    auto* const blur = static_cast<qxOptionWidget*>(frontEnd->GetVideoPage()->GetWidget(5));
    frontEnd->GetProfile().settings.motionBlur.Change(1);
    blur->Next();
    EXPECT_EQ(frontEnd->GetProfile().settings.motionBlur.current, 0);
}

TEST_F(FrontEnd, TheContinueItemTakesEscapeOnceShown)
{
    Build();
    qxMainMenu& main = *frontEnd->GetMainMenuLayer();
    // Hidden as the menu first runs, the current item passes on to Single player; shown (a game left with Esc), it is
    // the current one again, so that Enter goes back to the game.
    Frame(20);
    Tap(kDown);
    Tap(kUp);
    ASSERT_EQ(main.GetCurrentItem(), qxMainMenu::kSinglePlayer);
    frontEnd->ShowMainMenuContinue(true);
    EXPECT_TRUE(main.IsItemEnabled(qxMainMenu::kContinue));
    EXPECT_EQ(main.GetCurrentItem(), qxMainMenu::kContinue);
    frontEnd->ShowMainMenuContinue(false);
    EXPECT_FALSE(main.IsItemEnabled(qxMainMenu::kContinue));
    // Hidden, Up and Down pass over it.
    Frame(20);
    Tap(kUp);
    Tap(kDown);
    EXPECT_EQ(main.GetCurrentItem(), qxMainMenu::kSinglePlayer);
}

TEST_F(FrontEnd, KeyStepsAndMouseHoverPlayTheMoveSound)
{
    Build();
    qxMainMenu& main = *frontEnd->GetMainMenuLayer();
    // Long frames slide every caption in.
    for (int32_t i = 0; i < 10; ++i)
        Frame(200);
    journal.clear();
    input.QueueTap(kDown);
    Frame(20);
    EXPECT_EQ(main.GetCurrentItem(), qxMainMenu::kMultiplayer);
    EXPECT_EQ(Journal("audio PlaySound MenuOver.WAV").size(), 1u);
    Frame(20);
    // The mouse over the credits caption highlights it, with the same sound; a click selects it.
    const qxIntRect credits = main.GetItemRect(qxMainMenu::kCredits);
    ASSERT_GT(credits.right, credits.left);
    input.SetCursorPosition(credits.left + 2, credits.top + 2);
    input.QueueMotion({1.0f, 0.0f, 0.0f});
    Frame(20);
    EXPECT_EQ(main.GetCurrentItem(), qxMainMenu::kCredits);
    EXPECT_EQ(Journal("audio PlaySound MenuOver.WAV").size(), 1u);
    input.QueueTap(qxMouseButtonFirst);
    Frame(20);
    EXPECT_EQ(Current(), "Credits");
}

TEST_F(FrontEnd, MenusHandTheirTargetsBackToThePool)
{
    Build();
    Frame(20);
    EXPECT_NE(frontEnd->GetMainMenuLayer()->GetRenderTarget(), nullptr);
    Tap(kDown);
    Tap(kDown);
    Tap(kEnter);
    ASSERT_EQ(Current(), "Options");
    // Once the options menu is opaque, the main menu below is let go of and its target goes back.
    for (int32_t i = 0; i < 5; ++i)
        Frame(300);
    EXPECT_EQ(frontEnd->GetMainMenuLayer()->GetUseCount(), 0);
    EXPECT_EQ(frontEnd->GetMainMenuLayer()->GetRenderTarget(), nullptr);
    EXPECT_GE(frontEnd->GetMenuShared().GetPooledTargetCount(), 1);
    // Releasing the front end empties the pool before the device goes.
    engine.SetMLP(nullptr, false);
    engine.SetMLP(nullptr, false);
    frontEnd->Release();
    EXPECT_EQ(frontEnd->GetMenuShared().GetPooledTargetCount(), 0);
}

} // namespace

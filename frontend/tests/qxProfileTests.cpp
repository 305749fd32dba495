// The profile: a first run's file, reading a file into the settings' effects, the settings' ranges and
// availability, the two video modes, and the queries of the mission list and the Rush end.
#include "frontend/profile/qxProfile.h"

#include "frontend/tests/qxProfileFixture.h"
#include "ui/qxFocusWidget.h"

#include <gtest/gtest.h>

namespace
{

using Profile = qxProfileTest;

// The default file is checked three ways: whole against the fixture's bytes, then by size and by
// fixed offsets. A change of the file's layout therefore fails here even if the fixture's bytes
// change along with it.
TEST_F(Profile, AFirstRunWithoutAJoystickWritesTheDefaultFile)
{
    StartUp();
    const std::vector<uint8_t> bytes = FileBytes();
    EXPECT_EQ(bytes, DefaultProfileBytes());
    // A wrong size has to end the test here: the three-iterator std::equal and the slices up to
    // offset 77 below would otherwise read past the end of a shorter vector.
    ASSERT_EQ(bytes.size(), 260u);
    const std::vector<uint8_t> start = {0x51, 0x58, 0x32, 0x02, 0x00, 0x00, 0x10, 0x0a, 0x00, 0x00, 0x00,
                                        0x38, 0x30, 0x30, 0x2a, 0x36, 0x30, 0x30, 0x40, 0x33, 0x32};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
    // The volumes (0.6) at 49 and the keyboard set's first pair (200, -1) at 69.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 49, bytes.begin() + 53),
              (std::vector<uint8_t>{0x9a, 0x99, 0x19, 0x3f}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 69, bytes.begin() + 77),
              (std::vector<uint8_t>{0xc8, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(profile.currentController, 0);
    EXPECT_EQ(profile.controls.GetControllerList(), (std::vector<qxControllerEntry>{{u"Keyboard", 0}}));
    EXPECT_EQ(profile.autosaveCountdown, qxProfile::kAutosaveDelay);
}

// Most checks read the device or sound group that a setting lands in, not the setting itself. The
// last one serializes the profile again, so applying a setting must not alter its stored value.
TEST_F(Profile, AFileIsReadThroughTheSettingsEffectsAndWrittenBackAsItWas)
{
    // The joystick whose set was chosen is present again.
    qxTestInput pad(qxTestInput::WithHashes({0x17d650db}));
    // The services and the file both have to be in place before StartUp, which looks for the
    // joystick and reads the file.
    qxProfileServices services = Services();
    services.input = &pad;
    profile.SetServices(services);
    WriteFile(PlayedProfileBytes());
    StartUp();
    EXPECT_EQ(profile.currentController, 1);
    // Texture detail 1 allows mip level 1 at the most; shader detail 2 is level 2; gamma from 40 % and 60 %.
    EXPECT_EQ(video.GetMaxMipLevel(), 1);
    EXPECT_EQ(video.GetDetailLevel(), 2);
    EXPECT_FLOAT_EQ(video.GetBrightness(), 0.2f);
    EXPECT_FLOAT_EQ(video.GetContrast(), 0.2f);
    // One stored effects volume drives both the menu and the engine group, while the music follows
    // a volume of its own.
    EXPECT_FLOAT_EQ(menuSounds.GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(engineSounds.GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(music.GetVolume(), 1.0f);
    EXPECT_EQ(profile.settings.videoMode.current, 2);
    // The start-up choice of the stored set writes nothing at once; the load armed the autosave, which writes
    // the file back shortly.
    EXPECT_EQ(profile.GetWriteCount(), 0);
    EXPECT_EQ(profile.autosaveCountdown, qxProfile::kAutosaveDelay);
    EXPECT_EQ(profile.Serialize(), PlayedProfileBytes());
}

TEST_F(Profile, SettingsFromAFileStayInTheirRanges)
{
    qxFileBytes file;
    file.Header(0x10000002).Narrow("800*600@32");
    // Each of the seven values lies outside its range and lands by position: 7 becomes 2, -3
    // becomes 0, 4 and 9 become 1, 12 becomes 3, 150 becomes 100 and -20 becomes 0.
    for (const int32_t value : {7, -3, 4, 9, 12, 150, -20})
        file.Int(value);
    file.Float(3.0f).Float(-1.0f).Int(1).KeyboardSet().Int(0).Wide(u"P").Int(0).Int(0).Int(0).Int(0);
    file.Int(0).Narrow("").Int(0).Byte(1).Byte(0).Int(0).Int(0).Int(0).Int(0).Wide(u"S").Int(4).Int(1);
    WriteFile(file.data);
    // Loading alone only limits the values: car light shadows stay at 3 beside shader detail 0, a
    // pair that a later change of the shader detail would not leave standing.
    profile.LoadOrDefaults();

    const qxSettingValues values = profile.settings.GetValues();
    EXPECT_EQ(values.textureDetail, 2);
    EXPECT_EQ(values.shaderDetail, 0);
    EXPECT_EQ(values.motionBlur, 1);
    EXPECT_EQ(values.dynamicReflections, 1);
    EXPECT_EQ(values.carLightShadows, 3);
    EXPECT_EQ(values.brightness, 100);
    EXPECT_EQ(values.contrast, 0);
    EXPECT_EQ(values.effectsVolume, 1.0f);
    EXPECT_EQ(values.musicVolume, 0.0f);
    // Both device levels run against the setting: texture detail 2 gives mip level 0 where 1 gave
    // 1 in the test above, and shader detail 0 gives level 4 where 2 gave 2.
    EXPECT_EQ(video.GetMaxMipLevel(), 0);
    EXPECT_EQ(video.GetDetailLevel(), 4);
}

TEST_F(Profile, VideoModesAreParsedFoundAndFallBackTowardTheMenuMode)
{
    struct Parse
    {
        const char16_t* text;
        bool parsed;
        int32_t width, height, depth;
    };
    // A missing depth still parses and gives 0, but a missing width fails, even though the height
    // and depth after it are read.
    for (const Parse& p : {Parse{u"1024*768@32", true, 1024, 768, 32}, Parse{u"800*600", true, 800, 600, 0},
                           Parse{u"*600@16", false, 0, 600, 16}, Parse{u"", false, 0, 0, 0}})
    {
        // Starting from -1 shows that the outputs are written on failure too: the empty text has
        // to turn all three into 0.
        int32_t width = -1;
        int32_t height = -1;
        int32_t depth = -1;
        EXPECT_EQ(ParseVideoMode(p.text, width, height, depth), p.parsed) << ToUtf8(p.text);
        EXPECT_EQ(width, p.width);
        EXPECT_EQ(height, p.height);
        EXPECT_EQ(depth, p.depth);
    }

    // The device's list comes without repeats or empty modes, in its order.
    video.SetModes({{640, 480, 32}, {0, 0, 32}, {800, 600, 32}, {1024, 768, 32}, {1024, 768, 32}});
    profile.settings.BuildVideoModeList(&video);
    EXPECT_EQ(profile.settings.GetVideoModes(), (std::vector<qxString>{u"640*480@32", u"800*600@32", u"1024*768@32"}));
    EXPECT_EQ(profile.settings.FindVideoModeIndex(u"1024*768@32"), 2);
    // A text that is not in the list gives 0, the same as the first entry, so the index alone does
    // not tell a miss from a match.
    EXPECT_EQ(profile.settings.FindVideoModeIndex(u"1280*1024@32"), 0);

    struct Choice
    {
        std::vector<qxDisplayMode> modes;
        const char16_t* stored;
        int32_t chosen;
    };
    // A listed mode is taken as stored. Otherwise 800*600 is chosen, at index 1 in the second
    // case; where that is missing too, the third case takes 640*480 at index 2, not the larger
    // modes before it. An empty list gives 0.
    const Choice choices[] = {
        {{{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}}, u"1024*768@32", 2},
        {{{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}}, u"1600*1200@32", 1},
        {{{1920, 1080, 32}, {1024, 768, 32}, {640, 480, 32}}, u"1600*1200@32", 2},
        {{}, u"1600*1200@32", 0},
    };
    for (const Choice& c : choices)
    {
        video.SetModes(c.modes);
        profile.settings.BuildVideoModeList(&video);
        EXPECT_EQ(profile.settings.ChooseVideoMode(c.stored), c.chosen) << ToUtf8(c.stored);
    }
    // Without a mode list the stored text is kept and written back.
    qxSettingValues values = profile.settings.GetValues();
    // This step relies on the last case above having left the mode list empty; a case with modes
    // added after it would change what is tested here.
    values.videoMode = u"1600*1200@32";
    profile.settings.Apply(values);
    EXPECT_EQ(profile.settings.GetVideoModeText(), qxString(u"1600*1200@32"));
}

TEST_F(Profile, OptionsTheDeviceCannotShowAreSetToZeroAndDisabled)
{
    StartUp();
    qxFocusWidget shaderRow;
    qxFocusWidget shadowRow;
    profile.settings.shaderDetail.widget = &shaderRow;
    profile.settings.carLightShadows.widget = &shadowRow;

    struct Case
    {
        int32_t shaderModel;
        int32_t shaderDetail;
        int32_t wantShaderDetail;
        bool shaderRowOn;
        int32_t wantShadows;
        bool shadowRowOn;
        // The first three cases keep this default; only the last one overrides it with 0.
        uint32_t caps = qxCapsRenderTargetDepth;
    };
    // Shader detail 0 on a capable device takes away the shadows and their row but leaves the
    // shader row usable. Shader model 0 disables both rows and forces the stored detail 2 down to
    // 0.
    const Case cases[] = {
        {30, 2, 2, true, 2, true},
        {30, 0, 0, true, 0, false},
        {0, 2, 0, false, 0, false},
        // Shaders but no render target with a depth surface: no shadow map to draw the car lights with.
        {30, 2, 2, true, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        video.SetShaderModel(c.shaderModel);
        video.SetCaps(c.caps);
        // Shadows go back to 2 before each case, so a 0 found afterwards comes from this case's
        // availability check and is not left over from the case before.
        profile.settings.carLightShadows.Change(2);
        // Through the holder, as the Video page changes it: the availability follows the new value.
        profile.settings.shaderDetail.Change(c.shaderDetail);
        EXPECT_EQ(profile.settings.shaderDetail.current, c.wantShaderDetail) << c.shaderModel;
        EXPECT_EQ(shaderRow.IsEnabled(), c.shaderRowOn) << c.shaderModel;
        EXPECT_EQ(profile.settings.carLightShadows.current, c.wantShadows) << c.shaderModel;
        EXPECT_EQ(shadowRow.IsEnabled(), c.shadowRowOn) << c.shaderModel;
    }
    // The rows are locals of this test while the profile belongs to the fixture and outlives them,
    // so the borrowed pointers are cleared before the rows are destroyed.
    profile.settings.shaderDetail.widget = nullptr;
    profile.settings.carLightShadows.widget = nullptr;
}

TEST_F(Profile, TheMenuAndGameModesSwitchTheDeviceAndTheSoundGroups)
{
    WriteFile(PlayedProfileBytes());
    StartUp();
    video.ClearCalls();
    // A volume above zero is set first, so the silence checked below must come from the switch to
    // the menu mode.
    gameEffects.SetVolume(1.0f);

    profile.ApplyMenuVideoMode();
    EXPECT_EQ(video.Calls(), (std::vector<std::string>{"Init 800 600"}));
    EXPECT_EQ(gameEffects.GetVolume(), 0.0f);
    EXPECT_FLOAT_EQ(menuSounds.GetVolume(), 0.25f);
    EXPECT_EQ(timerResets, 1);

    // Counted after the menu switch, so the one extra write below belongs to entering the game
    // alone.
    const int32_t writes = profile.GetWriteCount();
    profile.ApplyGameVideoMode();
    EXPECT_EQ(video.Calls(), (std::vector<std::string>{"Init 800 600", "Init 1024 768"}));
    EXPECT_EQ(menuSounds.GetVolume(), 0.0f);
    EXPECT_EQ(timerResets, 2);
    // Entering the game saves.
    EXPECT_EQ(profile.GetWriteCount(), writes + 1);
}

TEST_F(Profile, WonRacesIgnoreLetterCaseAndCountOnlyAWin)
{
    // Only the value 1 is a win; 2 is not. Race2 is listed as lost and then as won, so the search
    // must not stop at the first entry of that name.
    profile.raceResults = {{u"Scripts\\Race1.qxScript", 1}, {u"Race2", 0}, {u"Race3", 2}, {u"Race2", 1}};
    struct Case
    {
        const char16_t* name;
        bool won;
    };
    for (const Case& c :
         {Case{u"SCRIPTS\\race1.QXSCRIPT", true}, Case{u"race2", true}, Case{u"Race3", false}, Case{u"Race4", false}})
        EXPECT_EQ(profile.HasWonRace(c.name), c.won) << ToUtf8(c.name);
}

TEST_F(Profile, ANewlyUnlockedMissionBecomesTheSelectedOne)
{
    // Contact 0: a won race that the new counters would open, then a mission needing 50 respect; contact 1: a
    // mission needing 10 respect.
    profile.raceResults = {{u"Race", 1}};
    profile.missionTable = {{{u"Race", 1, 0, 20}, {u"C0M1", 0, 0, 50}}, {{u"C1M0", 0, 0, 10}}};
    struct Case
    {
        const char* what;
        int32_t contactLevel;
        int32_t oldRespect, newRespect, oldCounter, newCounter;
        bool found;
        int32_t contact, mission;
    };
    // A mission counts only if it was closed under the old values and is open under the new ones:
    // respect 40 to 60 passes the 50 needed, 60 to 70 does not. In the last case 0 to 30 passes
    // the 10 of contact 1, which the first case may not look at.
    const Case cases[] = {
        {"contact 0 only looks at contact 0", 0, 0, 30, 1, 1, false, -1, -1},
        {"respect reaches the second mission", 0, 40, 60, 1, 1, true, 0, 1},
        {"the counter reaches the second mission", 0, 60, 60, 0, 1, true, 0, 1},
        {"already open before", 0, 60, 70, 1, 1, false, -1, -1},
        {"a higher contact level looks further", 1, 0, 30, 1, 1, true, 1, 0},
    };
    for (const Case& c : cases)
    {
        profile.contactLevel = c.contactLevel;
        // Set to -1 for each case, which also shows that a search without a find leaves the
        // selection alone.
        profile.selectedContact = -1;
        profile.selectedMission = -1;
        EXPECT_EQ(profile.FindNewlyUnlockedMission(c.oldRespect, 0, c.oldCounter, c.newRespect, 0, c.newCounter),
                  c.found)
            << c.what;
        EXPECT_EQ(profile.selectedContact, c.contact) << c.what;
        EXPECT_EQ(profile.selectedMission, c.mission) << c.what;
    }
    // The contact level is still 1 from the last case, so the search has to stop at the end of the
    // table as well as at the level.
    profile.missionTable.clear();
    EXPECT_FALSE(profile.FindNewlyUnlockedMission(0, 0, 0, 100, 100, 100));
}

} // namespace

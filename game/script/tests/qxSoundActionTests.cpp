// The sound and music actions on the game world with a silent audio device that notes their calls: the
// pattern's random pick, the volumes, the loop that follows its anchor and is handed over, and the music's
// placement and fade-out.
#include "script/tests/qxPresentationFixture.h"

#include "base/tests/qxLogCapture.h"
#include "tools/SampleBuilder.h"

#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "characters/qxPlayer.h"
#include "net/qxNetAllowList.h"
#include "script/actions/qxCreateSound.h"
#include "script/actions/qxDestroySound.h"
#include "script/actions/qxPlayMusic.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{

// Runs the sound and music actions against an audio device that plays nothing, notes its calls as
// text and keeps a list of live instances. Set-up writes short sample sounds and one music file;
// each test then sets an action's fields, triggers it and compares the noted calls, the live list
// and the instance the action holds. Following an anchor, placing the music and fading it out
// happen as time passes, so those tests call Run between the trigger and the check. Stopping,
// refiring and destroying are checked by what is still live, so that no instance outlives its
// action.
class qxSoundActionTest : public qxPresentationTest
{
  protected:
    void SetUp() override
    {
        qxPresentationTest::SetUp();
        // 2205 samples at a rate of 22050 last a tenth of a second; the music below has 22050 and
        // lasts one second.
        const std::vector<uint8_t> wav = SampleWav(22050, {std::vector<float>(2205, 0.25f)});
        for (const char* file : {"Audio/Pick/Horn1.WAV", "Audio/Pick/Horn2.WAV", "Audio/Pick/Horn3.WAV",
                                 "Audio/Pick/Other.WAV", "Audio/Loop.WAV", "Audio/Secret.WAV"})
            folder.Write(file, wav);
        folder.Write("Audio/Music.OGG", SampleOgg(22050, {std::vector<float>(22050, 0.1f)}));
    }
};

TEST_F(qxSoundActionTest, AWildcardPicksAmongItsMatchesAndAPatternLeavingTheFolderPlaysNothing)
{
    auto& sound = Add<qxCreateSound>();
    auto& note = AddEntity<qxTriggerNote>();
    sound.targets = {note.GetHandle()};
    sound.soundName = u"Pick\\Horn?.WAV";
    // If the three horns are equally likely, twelve picks all fall on the same one about once in
    // 177,000 runs (3 / 3^12), so asking for two different names below is a steady check.
    for (int i = 0; i < 12; ++i)
        Trigger(sound, 77);
    std::set<std::string> played;
    for (const std::string& call : audio->calls)
        played.insert(call);
    // Only the three horns, each firing one of them, and not always the same one.
    EXPECT_EQ(audio->calls.size(), 12u);
    EXPECT_GE(played.size(), 2u);
    for (const std::string& call : played)
        EXPECT_NE(call.find("Audio\\Pick\\Horn"), std::string::npos) << call;
    // The targets receive the sender that set off the action, 77, and not the action's own handle.
    EXPECT_EQ(note.senders, std::vector<int32_t>(12, 77));

    // No match, or a name that climbs out of the sounds folder: nothing plays, the targets still fire, and the
    // refused name is logged once.
    audio->calls.clear();
    note.senders.clear();
    qxLogCapture log;
    // Secret.WAV does exist in the Audio folder, so the second name would lead to a real file. It
    // is the climb through ".." that gets it refused, not a failed lookup.
    for (const char16_t* name : {u"Pick\\None*.WAV", u"..\\Audio\\Secret.WAV", u"..\\Audio\\Secret.WAV"})
    {
        sound.soundName = name;
        Trigger(sound, 5);
    }
    EXPECT_TRUE(audio->calls.empty());
    EXPECT_EQ(note.senders.size(), 3u);
    // The refused name is tried twice and logged once; the pattern without a match adds no such
    // line.
    EXPECT_EQ(log.Count("is not a sound name of the Audio folder"), 1);
}

TEST_F(qxSoundActionTest, OneShotsPlayAtTheGroupsVolumeOrWithSpecialVolumeAtTheProfileSetting)
{
    auto& sound = Add<qxCreateSound>();
    sound.soundName = u"Loop.WAV";
    // The group at 0 and the profile at 0.7 are set apart on purpose: the volume in each noted
    // call then tells which of the two was used.
    audio->Volumes().effects.SetVolume(0.0f);
    profile.effects = 0.7f;
    Trigger(sound);
    sound.specialVolume = 1;
    Trigger(sound);
    // In 3-D at the offset, with the distances.
    sound.spatial = 1;
    sound.offset = {1.0f, 2.0f, 3.0f};
    sound.minDistance = 5.0f;
    sound.maxDistance = 50.0f;
    Trigger(sound);
    // The 3-D call lists volume, position and the two distances. With no anchor set, the offset
    // itself is the position.
    EXPECT_EQ(audio->calls, (std::vector<std::string>{"play Audio\\Loop.WAV 0", "play Audio\\Loop.WAV 0.7",
                                                      "play3d Audio\\Loop.WAV 0.7 1 2 3 5 50"}));
}

TEST_F(qxSoundActionTest, ALoopFollowsItsAnchorIsReplacedOnRefiringAndIsTakenByTheDestroySoundOnce)
{
    auto& car = AddEntity<qxPlacedEntity>();
    car.position = {100.0f, 0.0f, 0.0f};
    auto& sound = Add<qxCreateSound>();
    sound.soundName = u"Loop.WAV";
    sound.looped = 1;
    sound.spatial = 1;
    sound.offset = {10.0f, 0.0f, 0.0f};
    // The action does not know the car directly: it asks this trigger, which reports the car's
    // handle.
    sound.anchorTrigger = Reporter({car.GetHandle()});
    Trigger(sound);
    qxSoundInstance* const loop = sound.GetLoopInstance();
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->IsPlaying());
    // A loop is created as an instance that the action keeps, so no one-shot "play" call may
    // appear.
    EXPECT_EQ(audio->calls, std::vector<std::string>{"create Audio\\Loop.WAV 3-D"});
    const auto& effects = audio->Volumes().effects.Children();
    EXPECT_TRUE(std::find(effects.begin(), effects.end(), loop) != effects.end());
    ASSERT_NE(loop->Block3D(), nullptr);
    // The anchor's x of 100 plus the offset's 10 gives 110.
    EXPECT_TRUE(Near(loop->Block3D()->position, {110.0f, 0.0f, 0.0f}));

    // The car drives on and turns a quarter about y: the offset along its x now lies along the world's z.
    car.position = {200.0f, 5.0f, -40.0f};
    car.rotation.RotateAxisPost({0.0f, 1.0f, 0.0f}, 1.5707964f);
    // The loop is moved when time passes, so the car's new pose is heard only after a step.
    Run(kStep);
    const qxVector3& at = loop->Block3D()->position;
    EXPECT_NEAR(at.x, 200.0f, 1e-3f);
    EXPECT_NEAR(at.y, 5.0f, 1e-3f);
    // The turned offset (10, 0, 0) has z of 10 or -10 depending on the turning sense, so z is -30
    // or -50. The absolute value accepts both, as only the distance matters here.
    EXPECT_NEAR(std::fabs(at.z + 40.0f), 10.0f, 1e-3f);

    // Firing again ends the earlier loop: one loop plays, never an orphan.
    Trigger(sound);
    EXPECT_EQ(audio->live.size(), 1u);
    EXPECT_EQ(Calls("release").size(), 1u);

    auto& stop = Add<qxDestroySound>();
    auto& note = AddEntity<qxTriggerNote>();
    // The note is a target as well, to show that this action asks its targets for their sound and
    // does not trigger them.
    stop.targets = {sound.GetHandle(), note.GetHandle()};
    Trigger(stop);
    EXPECT_EQ(sound.GetLoopInstance(), nullptr);
    EXPECT_TRUE(audio->live.empty());
    // One release from firing again and one from the destroy action. Handing the loop over clears
    // the action's pointer, so the second try finds nothing and the count stays at 2.
    EXPECT_EQ(Calls("release").size(), 2u);
    Trigger(stop);
    EXPECT_EQ(Calls("release").size(), 2u);
    EXPECT_TRUE(note.senders.empty());

    // A loop still held goes with its action.
    Trigger(sound);
    EXPECT_EQ(audio->live.size(), 1u);
    Destroy(sound);
    EXPECT_TRUE(audio->live.empty());
}

TEST_F(qxSoundActionTest, TheSoundQueryCarriesAPointerAndNeverCrossesTheNetwork)
{
    qxNetAllowList peers;
    AllowScriptMessages(peers);
    // A pointer means something only inside its own process, so the query must be turned away both
    // at its true size and at a plain four bytes.
    EXPECT_FALSE(peers.Accepts(qxGetTriggerSound::kMessageId, static_cast<int32_t>(sizeof(qxGetTriggerSound))));
    EXPECT_FALSE(peers.Accepts(qxGetTriggerSound::kMessageId, 4));
}

TEST_F(qxSoundActionTest, MusicPlaysIn2DForThePlayersOwnBodyAndIn3DAtAnyOtherEntity)
{
    qxPlayer* const player = game->GetLocalPlayer();
    ASSERT_NE(player, nullptr);
    auto& car = AddEntity<qxPlacedEntity>();
    auto& body = AddEntity<qxPlacedEntity>();
    auto& other = AddEntity<qxPlacedEntity>();
    auto& mute = AddEntity<qxTriggerNote>();
    car.position = {1.0f, 2.0f, 3.0f};
    other.position = {-5.0f, 0.0f, 7.0f};
    player->carHandle = car.GetHandle();
    player->characterHandle = body.GetHandle();
    struct Case
    {
        const char* name;
        int32_t reported;
        uint8_t inCar;
        int32_t placement;
        // The entity the music should be heard at; null marks the cases expected in 2-D.
        const qxPlacedEntity* at;
    };
    // The car counts as the player's own place only while inCar is set, and the body only while it
    // is not. The last case reports an entity without a position, which falls back to 2-D.
    const Case cases[] = {
        {"nothing reported", 0, 1, qxPlayMusic::kPlaced2D, nullptr},
        {"own car, in it", car.GetHandle(), 1, qxPlayMusic::kPlaced2D, nullptr},
        {"own car, on foot", car.GetHandle(), 0, qxPlayMusic::kPlaced3D, &car},
        {"own body, on foot", body.GetHandle(), 0, qxPlayMusic::kPlaced2D, nullptr},
        {"own body, in the car", body.GetHandle(), 1, qxPlayMusic::kPlaced3D, &body},
        {"another car", other.GetHandle(), 1, qxPlayMusic::kPlaced3D, &other},
        {"an entity that says nowhere", mute.GetHandle(), 1, qxPlayMusic::kPlaced2D, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& music = Add<qxPlayMusic>();
        music.musicName = u"Music.OGG";
        music.volume = 0.6f;
        player->inCar = c.inCar;
        // The reporter is passed as the sender here, and the music asks it where to play. A handle
        // of 0 in the table becomes an empty report.
        Trigger(music, Reporter(c.reported != 0 ? std::vector<int32_t>{c.reported} : std::vector<int32_t>{}));
        ASSERT_NE(music.GetMusicInstance(), nullptr);
        // Triggering creates the stream but leaves its placement open; the first step decides it.
        EXPECT_EQ(music.GetPlacement(), qxPlayMusic::kNotPlaced);
        Run(kStep);
        qxSoundInstance& stream = *music.GetMusicInstance();
        EXPECT_EQ(music.GetPlacement(), c.placement);
        if (c.at == nullptr)
        {
            EXPECT_EQ(stream.Block3D(), nullptr);
            EXPECT_FLOAT_EQ(stream.GetVolume(), 0.6f);
        }
        else
        {
            ASSERT_NE(stream.Block3D(), nullptr);
            // Music placed in 3-D plays at half the action's volume, 0.6 * 0.5 = 0.3, while 2-D
            // keeps the full 0.6.
            EXPECT_FLOAT_EQ(stream.GetVolume(), 0.3f);
            EXPECT_TRUE(Near(stream.Block3D()->position, c.at->position));
            EXPECT_FLOAT_EQ(stream.Block3D()->minDistance, 100.0f);
            EXPECT_FLOAT_EQ(stream.Block3D()->maxDistance, 1000.0f);
        }
        // Destroying the action must release its stream, so each case begins with nothing live.
        Destroy(music);
        EXPECT_TRUE(audio->live.empty());
    }
    EXPECT_EQ(Calls("create").size(), std::size(cases));
    EXPECT_EQ(Calls("create").front(), "create Music.OGG streamed");
}

TEST_F(qxSoundActionTest, AResetFadesTheMusicOutInOneSecondAndATriggerMeanwhileStartsNoSecondStream)
{
    auto& music = Add<qxPlayMusic>();
    music.musicName = u"Music.OGG";
    music.volume = 0.8f;
    Trigger(music);
    Run(kStep);
    ASSERT_NE(music.GetMusicInstance(), nullptr);
    const auto& musicGroup = audio->Volumes().music.Children();
    EXPECT_TRUE(std::find(musicGroup.begin(), musicGroup.end(), music.GetMusicInstance()) != musicGroup.end());
    // The music is already playing, so this trigger must not create another stream.
    Trigger(music);
    EXPECT_EQ(Calls("create").size(), 1u);

    Reset(music);
    Run(0.5f);
    ASSERT_NE(music.GetMusicInstance(), nullptr);
    // Half of the one-second fade has passed: 0.8 * (1 - 0.5) = 0.4. The tolerance leaves room for
    // the step size.
    EXPECT_NEAR(music.GetMusicInstance()->GetVolume(), 0.4f, 0.02f);
    // Fading: a trigger now would have left the fading stream playing for ever.
    Trigger(music);
    EXPECT_EQ(Calls("create").size(), 1u);
    // 0.95 seconds into the fade the stream is still held; the next 0.06 take it past one second
    // and it is released.
    Run(0.45f);
    EXPECT_NE(music.GetMusicInstance(), nullptr);
    Run(0.06f);
    EXPECT_EQ(music.GetMusicInstance(), nullptr);
    EXPECT_TRUE(audio->live.empty());
    // Gone: the next trigger starts the music again.
    Trigger(music);
    EXPECT_EQ(Calls("create").size(), 2u);

    // Stopping at once, and a volume from a file that could never fade out.
    music.immediateStop = 1;
    // No Run follows this reset, so the stream has to be gone by the time the call returns.
    Reset(music);
    EXPECT_EQ(music.GetMusicInstance(), nullptr);
    music.immediateStop = 0;
    music.volume = 0.0f;
    Trigger(music);
    Reset(music);
    // At volume 0 there is nothing to fade, so a single step has to end the stream instead of the
    // full second.
    Run(kStep);
    EXPECT_EQ(music.GetMusicInstance(), nullptr);
    EXPECT_TRUE(audio->live.empty());
}

TEST_F(qxSoundActionTest, ALoadedMusicActionNeverStopsAtOnce)
{
    auto& original = Add<qxPlayMusic>();
    original.musicName = u"Music.OGG";
    original.volume = 0.5f;
    original.immediateStop = 1;
    qxMemoryWriter out(u"Scripts\\Music.qxScript");
    qxSerializeSave(&Scene()).WriteDump(out, {original.GetHandle()});
    qxMemoryStream stream(u"Scripts\\Music.qxScript", out.Bytes());
    // The dump is read back into the scene that still holds the original, so the loaded action is
    // a second object found through its own root handle.
    qxSerializeLoad reader(&Scene(), &services);
    services.registry.PrimeReader(reader);
    std::vector<int32_t> roots;
    reader.ReadDump(stream, roots, true);
    ASSERT_EQ(roots.size(), 1u);
    const auto* loaded = Scene().Find<qxPlayMusic>(roots[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->musicName, qxString(u"Music.OGG"));
    EXPECT_FLOAT_EQ(loaded->volume, 0.5f);
    // The flag was 1 when the action was saved and comes back as 0, while name and volume survive
    // the round trip.
    EXPECT_EQ(loaded->immediateStop, 0);
}

} // namespace

// Sound names to sounds: resolution through the sound factory's folders and loaders, the silent "Default"
// stand-in, and the fire-and-forget helpers' early outs.
#include "audio/DS8Audio.h"
#include "audio/qxSoundData.h"
#include "audio/qxSoundFileLoaders.h"
#include "audio/qxSoundHandle.h"
#include "audio/qxSoundInstance.h"
#include "audio/tests/qxFixtures.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Each test writes a small sound folder, mounts it and asks a device without output for sounds by
// file name. The name goes through the sound factory to a loader picked by extension, and the
// result shows up as a voice, a cache entry, a log line or nothing. Fire-and-forget sounds pass
// through loader threads, so the tests wait for those before counting.
class SoundNameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        device.GetSoundFactory().AddSearchFolder("Audio");
        InstallSoundLoaders(device.GetSoundFactory());
        folder.Write("Audio/Beep.wav", FixtureBytes("wav/Stereo16.wav"));
        folder.Write("Audio/Tone.ogg", FixtureBytes("ogg/Tone3s.ogg"));
        // WAV bytes under an extension with no loader: the file is found, so only the choice of
        // loader can fail.
        folder.Write("Audio/Beep.mp3", FixtureBytes("wav/Stereo16.wav"));
        MountGameFolder();
    }

    qxTestFolder folder;
    // Declared after the folder, so it is destroyed first, while the files still exist.
    DS8Audio device{qxPcmOutputKind::SilentManual};
};

TEST_F(SoundNameTest, NothingHappensForSilentFireAndForgetSounds)
{
    qxLogCapture log;
    qxSoundHandle handle;
    // NaN fails every ordered comparison, so a plain `volume <= 0` test would let it through.
    for (const float volume : {0.0f, -1.0f, NAN})
    {
        device.PlaySound("Beep.wav", volume, &handle);
        // The log must stay empty even for this name, so the volume is checked before the name is
        // looked up.
        device.PlaySound("Missing.wav", volume, &handle);
        device.PlaySound3D("Beep.wav", {}, 1.0f, 2.0f, volume, &handle);
    }
    device.WaitForLoaders();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(device.OneShotCount(), 0);
    EXPECT_EQ(handle.instance, nullptr);

    // A name that does not resolve plays nothing either, after the factory's line.
    device.PlaySound("Missing.wav", 1.0f, &handle);
    EXPECT_EQ(log.Count("not found"), 1);
    device.WaitForLoaders();
    EXPECT_EQ(device.OneShotCount(), 0);
}

TEST_F(SoundNameTest, UnknownSoundsBecomeOneSecondOfSilence)
{
    const struct
    {
        const char* name;
        const char* line;
    } cases[] = {{"Missing.wav", "not found"}, {"Beep.mp3", "Beep.mp3 cannot be decoded!"}};
    for (const auto& c : cases)
    {
        qxLogCapture log;
        qxSoundInstance* const sound = device.CreateSound(c.name, true, true, true);
        EXPECT_EQ(log.Count(c.line), 1) << c.name;
        ASSERT_NE(sound, nullptr);
        EXPECT_FLOAT_EQ(sound->GetLength(), 1.0f);
        EXPECT_EQ(sound->Stream(), nullptr);
        EXPECT_NE(sound->Block3D(), nullptr);
        const qxSoundData* const data = sound->Channel().data;
        EXPECT_TRUE(std::all_of(data->pcm.begin(), data->pcm.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(device.CacheUseCount("Default"), 1);
        device.ReleaseVoice(sound);
    }
}

TEST_F(SoundNameTest, NamesResolveThroughTheSoundFolderAndExtension)
{
    qxSoundInstance* const beep = device.CreateSound("Beep.wav", false, false, false);
    // 400 bytes at 44100 Hz x 4 bytes per frame: 100 frames, about 2.3 ms.
    EXPECT_FLOAT_EQ(beep->GetLength(), 400.0f / 176400.0f);
    // The cache key is the resolved path in upper case, not the name passed in.
    EXPECT_EQ(device.CacheUseCount("AUDIO\\BEEP.WAV"), 1);
    // Lower-case extensions find their loader; a whole OGG is decoded when not streamed.
    qxSoundInstance* const tone = device.CreateSound("tone.ogg", false, false, false);
    EXPECT_NEAR(tone->GetLength(), 3.0f, 1e-4f);
    qxSoundInstance* const music = device.CreateSound("Tone.ogg", false, true, false);
    ASSERT_NE(music->Stream(), nullptr);
    // The length of the whole file, not of the shorter ring it plays through.
    EXPECT_NEAR(music->GetLength(), 3.0f, 1e-4f);
    device.ReleaseVoice(music);
    device.ReleaseVoice(tone);
    device.ReleaseVoice(beep);

    qxSoundHandle handle;
    device.PlaySound("Beep.wav", 0.5f, &handle);
    device.WaitForLoaders();
    EXPECT_EQ(device.OneShotCount(), 1);
    ASSERT_NE(handle.instance, nullptr);
    EXPECT_FLOAT_EQ(handle.instance->EffectiveVolume(), 0.5f);
    // The one-shot is still in the device, which outlives this local handle; once detached, the
    // handle is not touched again.
    device.DetachHandle(&handle);
}
} // namespace

// The sample sounds, read back through the sound factory and decoded as the game plays them.
#include "DS8Audio.h"
#include "ResourceFactory.h"
#include "SampleBuilder.h"
#include "qxFileSystem.h"
#include "qxLogCapture.h"
#include "qxSoundData.h"
#include "qxSoundInstance.h"
#include "qxSoundLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
// Decodes the sample folder's sounds through a silent device, and checks the WAV and OGG writers
// on bytes in memory. The fixture changes two process-wide things, the working directory and the
// mounted file sources, so its teardown undoes both. The writer test needs neither and stands
// outside the fixture.
class SampleSoundTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        const char* const folder = std::getenv("MORVANE_SAMPLE_DIR");
        ASSERT_NE(folder, nullptr) << "run through CTest, which builds the sample folder first";
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        RemoveAllFileSources();
        MountGameFolder();
        SoundFactory.AddSearchFolder("Audio");
        RegisterSoundLoaders();
    }
    void TearDown() override
    {
        RemoveAllFileSources();
        // Empty when SetUp stopped at the missing variable: TearDown still runs then, and the
        // directory was never changed.
        if (!m_previous.empty())
            std::filesystem::current_path(m_previous);
    }

    std::filesystem::path m_previous;
};

TEST_F(SampleSoundTest, EveryNamedSoundDecodesAndIsHeard)
{
    DS8Audio device(qxPcmOutputKind::SilentManual);
    qxLogCapture log(0);
    for (const char* name :
         {"Menu.WAV", "MenuMove.WAV", "Click.WAV", "Back.WAV", "False.WAV", "Slider.WAV", "MouseOver.wav", "click.wav",
          "Console.WAV", "MessageBeep.WAV", "Cash.WAV", "Repair.WAV", "Respect.WAV", "Plons.WAV"})
    {
        qxSoundInstance* const sound = device.CreateSound(name, false, false, false);
        const qxSoundData* const data = sound->Channel().data;
        EXPECT_GT(data->frameCount, 0) << name;
        EXPECT_TRUE(data->bits16) << name;
        // Silence in 16-bit PCM is all zero bytes, so a single other byte proves a signal.
        const bool heard = std::any_of(data->pcm.begin(), data->pcm.end(), [](uint8_t b) { return b != 0; });
        EXPECT_TRUE(heard) << name;
        device.ReleaseVoice(sound);
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;

    qxSoundInstance* const music = device.CreateSound("Intro.OGG", false, true, false);
    ASSERT_NE(music->Stream(), nullptr);
    EXPECT_NEAR(music->GetLength(), 8.0f, 0.01f);
    EXPECT_TRUE(music->Channel().data.load()->stereo);
    device.ReleaseVoice(music);
}

TEST(SampleSound, WavAndOggWritersRoundTrip)
{
    std::vector<float> ramp(441);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 441.0f - 0.5f;
    const std::vector<uint8_t> wav = SampleWav(44100, {ramp, ramp});
    // A 44-byte header, then 441 frames of two channels with two bytes each: 1808 bytes.
    ASSERT_EQ(wav.size(), 44u + 441u * 4u);
    // Frame 100 of the left channel, low byte first: -0.27324 * 32767 rounds to -8953, which the
    // mask turns into 56583, the unsigned value the two bytes join to.
    EXPECT_EQ(wav[44 + 4 * 100] | wav[45 + 4 * 100] << 8,
              static_cast<int>(std::lround((100.0 / 441.0 - 0.5) * 32767)) & 0xFFFF);
    EXPECT_EQ(SampleOgg(44100, {ramp}), SampleOgg(44100, {ramp})) << "the builder's output must not vary";
}
} // namespace

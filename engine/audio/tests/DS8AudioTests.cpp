// The device and its voices, headless: the cache, fire-and-forget sounds on the loader threads with their
// handles, the per-frame update, the 3-D model, the voice operations and streaming. The mixer is driven by
// hand (no output is opened), so every step is deterministic.
#include "audio/DS8Audio.h"
#include "audio/qxOggDecoder.h"
#include "audio/qxSoundData.h"
#include "audio/qxSoundHandle.h"
#include "audio/qxSoundInstance.h"
#include "audio/qxSoundRequest.h"
#include "audio/qxSoundStream.h"
#include "audio/qxVolumeGroup.h"
#include "audio/tests/qxFixtures.h"
#include "audio/tests/qxTestDecoder.h"
#include "base/tests/qxLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace
{
constexpr float kQuarterTurn = 1.5707963f;

class Handle : public qxSoundHandle
{
  public:
    void OnFinished() override
    {
        ++finished;
        pointerAtFinish = instance;
    }
    int32_t finished = 0;
    qxSoundInstance* pointerAtFinish = nullptr;
};

// Opens the gate and releases the voice when a test ends, early failures included, so the streaming thread
// never waits on a gate that is gone.
struct GatedVoice
{
    DS8Audio& device;
    qxReadGate& gate;
    qxSoundInstance* voice;
    ~GatedVoice()
    {
        gate.Allow(-1);
        device.ReleaseVoice(voice);
    }
};

class DeviceTest : public ::testing::Test
{
  protected:
    void TearDown() override { EXPECT_EQ(qxTestDecoder::live, 0); }

    // A request for a stereo 44100 Hz sound of `frames` frames of value `level`.
    static void Fill(qxSoundRequest& request, const char* name, int32_t frames, int16_t level = 1000)
    {
        request.name = name;
        request.decoder = std::make_unique<qxTestDecoder>(
            name, std::vector<int16_t>(static_cast<size_t>(frames) * 2, level), 44100, 2);
    }

    qxSoundInstance* Voice(const char* name, int32_t frames, bool is3D = false)
    {
        qxSoundRequest request;
        request.is3D = is3D;
        Fill(request, name, frames);
        return device.CreateVoice(request);
    }

    void Mix(int32_t frames) { device.Mixer().MixSlice(frames * 4); }

    DS8Audio device{qxPcmOutputKind::SilentManual};
};

TEST_F(DeviceTest, VoicesShareDecodedDataThroughTheCache)
{
    qxSoundInstance* const a = Voice("Horn.WAV", 100);
    qxSoundInstance* const b = Voice("Horn.WAV", 100);
    EXPECT_EQ(device.CacheEntryCount(), 1);
    EXPECT_EQ(device.CacheUseCount("Horn.WAV"), 2);
    EXPECT_EQ(a->Channel().data.load(), b->Channel().data.load());
    qxSoundInstance* const clone = a->Clone();
    EXPECT_EQ(device.CacheUseCount("Horn.WAV"), 3);
    delete clone;
    device.ReleaseVoice(a);
    EXPECT_EQ(device.CacheUseCount("Horn.WAV"), 1);
    device.ReleaseVoice(b);
    EXPECT_EQ(device.CacheEntryCount(), 0);
}

TEST_F(DeviceTest, VoiceSettersAreLimited)
{
    qxSoundInstance* const voice = Voice("Loop.WAV", 44100);
    voice->SetPitch(20.0f);
    EXPECT_FLOAT_EQ(voice->Channel().pitch, 10.0f);
    voice->SetPitch(0.0f);
    EXPECT_FLOAT_EQ(voice->Channel().pitch, 0.1f);
    voice->SetVolume(1.5f);
    EXPECT_FLOAT_EQ(voice->GetVolume(), 1.0f);
    EXPECT_EQ(voice->Channel().leftGain, 65535);
    voice->SetPan(-2.0f);
    EXPECT_EQ(voice->Channel().rightGain, 0);
    voice->SetPan(2.0f);
    EXPECT_EQ(voice->Channel().leftGain, 0);

    // In a group at 0.5, own volume 0.8 plays at 0.4.
    qxVolumeGroup group;
    group.SetVolume(0.5f);
    voice->SetVolume(0.8f);
    group.AddChild(voice);
    EXPECT_FLOAT_EQ(voice->EffectiveVolume(), 0.4f);

    // One second of 44100 Hz 16-bit stereo; positions stay inside the sound, NaN included.
    EXPECT_FLOAT_EQ(voice->GetLength(), 1.0f);
    const float cases[][2] = {{-0.5f, 0.0f}, {0.5f, 0.5f}, {3.0f, 44099.0f / 44100.0f}, {NAN, 0.0f}};
    for (const auto& c : cases)
    {
        voice->SetPosition(c[0]);
        EXPECT_FLOAT_EQ(voice->GetPosition(), c[1]) << c[0];
    }
    device.ReleaseVoice(voice);
    EXPECT_TRUE(group.Children().empty());
}

TEST_F(DeviceTest, PlayingAgainOnlyChangesTheLoopSetting)
{
    qxSoundInstance* const voice = Voice("Engine.WAV", 500);
    voice->Play(false);
    Mix(100);
    voice->Play(true);
    EXPECT_EQ(voice->Channel().position, 100);
    EXPECT_EQ(voice->Channel().loopCount, -1);
    Mix(1000);
    EXPECT_TRUE(voice->IsPlaying());
    voice->Stop();
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(voice->Channel().position, 100);
    voice->Rewind();
    EXPECT_EQ(voice->Channel().position, 0);
    device.ReleaseVoice(voice);
}

struct SpatialCase
{
    const char* what;
    qxVector3 source;
    float listenerTurn; // radians about Y of the rotation handed to the device
    int32_t left;
    int32_t right;
};

TEST_F(DeviceTest, ThreeDimensionalVolumeAndPan)
{
    // Distances 10 to 30, effective volume 1. The orientation handed to the device maps world directions
    // into the listener's frame, as the follow camera passes it: a listener turned +90 degrees about Y
    // (facing +X, its right pointing to -Z) is handed the -90 degree rotation.
    const SpatialCase cases[] = {
        {"beyond max", {0, 0, 31}, 0.0f, 0, 0},
        {"half-way", {0, 0, 20}, 0.0f, 32767, 32767},
        {"inside min", {0, 0, 5}, 0.0f, 65535, 65535},
        {"at the listener", {0, 0, 0}, 0.0f, 65535, 65535},
        {"on the right", {10, 0, 0}, 0.0f, 0, 65535},
        {"turned, on its right", {0, 0, -10}, -kQuarterTurn, 0, 65535},
        {"turned, ahead", {10, 0, 0}, -kQuarterTurn, 65535, 65535},
    };
    for (const SpatialCase& c : cases)
    {
        device.SetListenerOrientation(
            qxQuaternion(0.0f, std::sin(c.listenerTurn / 2), 0.0f, std::cos(c.listenerTurn / 2)));
        qxSoundInstance* const voice = Voice("Siren.WAV", 100, true);
        voice->Set3DDistances(10.0f, 30.0f);
        voice->Set3DPosition(c.source);
        voice->SetPan(-1.0f); // ignored for 3-D
        voice->Play(true);
        const qxMixChannel& channel = voice->Channel();
        if (c.left == 0 && c.right == 0)
        {
            EXPECT_EQ(channel.function, qxMixFunction::Silent) << c.what;
            EXPECT_FLOAT_EQ(channel.pan, 0.0f) << c.what;
        }
        else
        {
            EXPECT_NEAR(channel.leftGain, c.left, 2) << c.what;
            EXPECT_NEAR(channel.rightGain, c.right, 2) << c.what;
        }
        device.ReleaseVoice(voice);
    }
}

TEST_F(DeviceTest, UpdateMovesThreeDimensionalVoicesWithTheListener)
{
    qxSoundInstance* const voice = Voice("Siren.WAV", 100, true);
    voice->Set3DDistances(0.0f, 100.0f);
    voice->Set3DPosition({50, 0, 0});
    voice->SetPitch(2.0f);
    voice->Play(true);
    EXPECT_FLOAT_EQ(voice->Channel().pitch, 2.0f);
    device.SetListenerPosition({100, 0, 0});
    device.Update(0.0f);
    EXPECT_NEAR(voice->Channel().leftGain, 32767, 2); // half-way, fully left
    EXPECT_EQ(voice->Channel().rightGain, 0);
    device.ReleaseVoice(voice);
}

TEST_F(DeviceTest, FireAndForgetSoundsAndTheirHandles)
{
    Handle handles[5];
    {
        // With the device lock held the loaders cannot take any work: four slots fill, the fifth is dropped.
        qxLockGuard guard(device.DeviceLock());
        for (Handle& handle : handles)
        {
            qxSoundRequest request;
            Fill(request, "Shot.WAV", 300);
            request.streamed = true;
            device.PlayOneShot(request, 0.5f, &handle);
            EXPECT_EQ(request.decoder, nullptr);
        }
        EXPECT_EQ(qxTestDecoder::live, 4);
        // The handle already holds its voice; until a loader attaches the data, the voice still answers.
        qxSoundInstance* const early = handles[0].instance;
        ASSERT_NE(early, nullptr);
        EXPECT_EQ(early->GetLength(), 0.0f);
        early->SetPosition(1.0f);
        EXPECT_EQ(early->GetPosition(), 0.0f);
        delete early->Clone();
    }
    device.WaitForLoaders();
    EXPECT_EQ(qxTestDecoder::live, 0);
    EXPECT_EQ(device.CacheEntryCount(), 1);
    EXPECT_EQ(device.CacheUseCount("Shot.WAV"), 4);
    EXPECT_EQ(device.OneShotCount(), 4);
    EXPECT_EQ(handles[4].instance, nullptr);
    for (int32_t i = 0; i < 4; ++i)
    {
        ASSERT_NE(handles[i].instance, nullptr);
        EXPECT_TRUE(handles[i].instance->IsPlaying());
        EXPECT_EQ(handles[i].instance->Channel().leftGain, 32767);
    }

    // The sounds end in the mixer; the handles still point at them until an update deletes them, one per
    // update (in the order the loaders finished), with the shared data freed when its last user goes. A
    // detached handle is never touched again.
    Mix(441);
    EXPECT_FALSE(handles[0].instance->IsPlaying());
    device.DetachHandle(&handles[3]);
    for (int32_t update = 1; update <= 4; ++update)
    {
        device.Update(0.0f);
        EXPECT_EQ(device.OneShotCount(), 4 - update);
        EXPECT_EQ(device.CacheEntryCount(), update < 4 ? 1 : 0);
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(handles[i].instance == nullptr, handles[i].finished == 1);
            if (handles[i].finished == 1)
            {
                EXPECT_NE(handles[i].pointerAtFinish, nullptr);
            }
        }
    }
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(handles[i].finished, 1);
    EXPECT_EQ(handles[3].finished, 0);
    EXPECT_NE(handles[3].instance, nullptr);
}

TEST_F(DeviceTest, AFireAndForgetVoiceHandedBackLeavesTheDevice)
{
    // Handed back while still waiting for a loader, and handed back while playing: the device forgets both,
    // neither is reported to its handle, and nothing is deleted twice.
    Handle waiting;
    Handle playing;
    {
        qxSoundRequest request;
        Fill(request, "Shot.WAV", 300);
        device.PlayOneShot(request, 1.0f, &playing);
    }
    device.WaitForLoaders();
    ASSERT_EQ(device.OneShotCount(), 1);
    {
        qxLockGuard guard(device.DeviceLock());
        qxSoundRequest request;
        Fill(request, "Shot.WAV", 300);
        device.PlayOneShot(request, 1.0f, &waiting);
        ASSERT_NE(waiting.instance, nullptr);
        device.ReleaseVoice(waiting.instance);
        waiting.instance = nullptr;
    }
    device.WaitForLoaders();
    EXPECT_EQ(qxTestDecoder::live, 0);
    EXPECT_EQ(device.OneShotCount(), 1);

    playing.instance->StopAndRewind();
    device.ReleaseVoice(playing.instance);
    playing.instance = nullptr;
    EXPECT_EQ(device.OneShotCount(), 0);
    for (int32_t update = 0; update < 3; ++update)
        device.Update(0.0f);
    EXPECT_EQ(playing.finished, 0);
    EXPECT_EQ(waiting.finished, 0);
    EXPECT_EQ(device.CacheEntryCount(), 0);
}

TEST_F(DeviceTest, ThreeDimensionalFireAndForget)
{
    Handle handle;
    qxSoundRequest request;
    Fill(request, "Crash.WAV", 300);
    request.is3D = true;
    device.PlayOneShot3D(request, {0, 0, 200}, 1.0f, 100.0f, 1.0f, &handle);
    device.WaitForLoaders();
    ASSERT_NE(handle.instance, nullptr);
    EXPECT_TRUE(handle.instance->IsPlaying());
    EXPECT_EQ(handle.instance->Channel().function, qxMixFunction::Silent);
    Mix(441);
    device.Update(0.0f);
    EXPECT_EQ(handle.finished, 1);
}

TEST_F(DeviceTest, UnusedSoundsDoNotOutliveTheDevice)
{
    // A one-shot still playing and a voice owner who deletes directly: nothing leaks, nothing dangles.
    qxSoundRequest request;
    Fill(request, "Long.WAV", 44100);
    Handle handle;
    device.PlayOneShot(request, 1.0f, &handle);
    device.WaitForLoaders();
    delete Voice("Other.WAV", 10);
    EXPECT_EQ(device.CacheEntryCount(), 2);
}

TEST_F(DeviceTest, DecodedSoundsFollowTheirFormat)
{
    struct Case
    {
        int32_t channels;
        int32_t bits;
        int32_t rate;
        int32_t frames;
    };
    const Case cases[] = {{2, 16, 44100, 50}, {1, 16, 22050, 100}, {6, 16, 44100, 100}, {2, 8, 11025, 100}};
    for (const Case& c : cases)
    {
        qxTestDecoder decoder("x", std::vector<int16_t>(100, 7), c.rate, c.channels);
        decoder.format.bitsPerSample = static_cast<uint16_t>(c.bits);
        std::unique_ptr<qxSoundData> data(DS8Audio::DecodeSound(decoder, false));
        EXPECT_EQ(data->pcm.count, 200);
        EXPECT_EQ(data->frameCount, c.frames);
        EXPECT_EQ(data->sampleRate, c.rate);
        EXPECT_EQ(data->pcm[0], 7);
        EXPECT_EQ(decoder.loopCount, 0);
    }
    // A decoder that delivers less than it announced gives only what it delivered.
    qxTestDecoder shortDecoder("y", std::vector<int16_t>(10, 1), 44100, 1);
    shortDecoder.dataLength = 1 << 30;
    std::unique_ptr<qxSoundData> data(DS8Audio::DecodeSound(shortDecoder, false));
    EXPECT_EQ(data->pcm.count, 20);

    // A streamed sound gets a second of silence for its ring, at most that of 192 kHz stereo.
    qxTestDecoder huge("z", {}, 44100, 2);
    huge.format.avgBytesPerSec = 0xFFFFFFF0u;
    data = DS8Audio::DecodeSound(huge, true);
    EXPECT_EQ(data->pcm.count, 192000 * 4);
}

TEST_F(DeviceTest, StreamedVoiceFillsItsRingBehindThePlayPosition)
{
    qxReadGate gate;
    std::vector<int16_t> samples(44100 * 2 * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i % 30000 + 1);
    qxSoundRequest request;
    request.name = "Music.OGG";
    request.streamed = true;
    request.decoder = std::make_unique<qxTestDecoder>("Music.OGG", samples, 44100, 2, &gate);
    qxSoundInstance* const voice = device.CreateVoice(request);
    const GatedVoice release{device, gate, voice};
    EXPECT_EQ(request.decoder, nullptr);
    ASSERT_TRUE(gate.WaitStarted(1));
    const qxSoundData* const ring = voice->Channel().data;
    ASSERT_EQ(ring->frameCount, 44100);
    EXPECT_EQ(voice->Stream()->fillPosition, 44100 / 4);

    voice->Play(false);
    EXPECT_EQ(voice->Channel().loopCount, -1);
    EXPECT_EQ(static_cast<qxTestDecoder*>(voice->Stream()->Decoder())->loopCount, 0);
    voice->Play(true);
    EXPECT_EQ(static_cast<qxTestDecoder*>(voice->Stream()->Decoder())->loopCount, -1);
    EXPECT_FLOAT_EQ(voice->GetLength(), 7.5f);
    EXPECT_FLOAT_EQ(voice->GetPosition(), 0.25f);

    // Once 3000 frames are played, the first read fills the ring from its quarter to its end and the second
    // refills the part just played.
    voice->Channel().position = 3000;
    gate.Allow(1);
    ASSERT_TRUE(gate.WaitStarted(2));
    EXPECT_EQ(voice->Stream()->fillPosition, 0);
    for (int32_t frame : {0, 11024})
        EXPECT_EQ(ring->pcm[frame * 4], 0) << frame;
    EXPECT_EQ(ring->pcm[11025 * 4], 1);
}

TEST_F(DeviceTest, StreamedVoiceFallsSilentAtTheEndOfItsFile)
{
    // 100 frames, played once: the ring must not keep them and play them again on its next turn.
    qxReadGate gate;
    qxSoundRequest request;
    request.name = "Jingle.OGG";
    request.streamed = true;
    request.decoder = std::make_unique<qxTestDecoder>("Jingle.OGG", std::vector<int16_t>(200, 7), 44100, 2, &gate);
    qxSoundInstance* const voice = device.CreateVoice(request);
    const GatedVoice release{device, gate, voice};
    voice->Play(false);
    const qxSoundData* const ring = voice->Channel().data;
    gate.Allow(2);
    ASSERT_TRUE(gate.WaitFinished(2)); // the file's 100 frames, then the end of it
    EXPECT_EQ(ring->pcm[11025 * 4], 7);
    // Played past them: the next refill covers them with silence.
    voice->Channel().position = 20000;
    gate.Allow(1);
    ASSERT_TRUE(gate.WaitFinished(3));
    for (int32_t frame = 11025; frame < 11125; ++frame)
        ASSERT_EQ(ring->pcm[frame * 4], 0) << frame;
}
// The ring's frames as 16-bit mono samples, their level (root mean square, full scale 1).
double RingLevel(const qxSoundData& ring, int32_t first, int32_t count)
{
    double sum = 0.0;
    for (int32_t i = first; i < first + count; ++i)
    {
        const double sample = static_cast<int16_t>(ring.pcm[2 * i] | ring.pcm[2 * i + 1] << 8) / 32768.0;
        sum += sample * sample;
    }
    return std::sqrt(sum / count);
}

TEST_F(DeviceTest, StreamedVoicePlaysPastAHoleInItsFile)
{
    // A 440 Hz tone at half scale with 0.39 s missing after its first 0.35 s (see the decoder tests). The first
    // pass fills the ring from its quarter to its end: past the hole, the rest is the tone again.
    qxLogCapture log;
    qxSoundRequest request;
    request.name = "Holed.ogg";
    request.streamed = true;
    request.decoder = std::make_unique<qxOggDecoder>("Holed.ogg", FixtureStream("ogg/Holed.ogg"));
    qxSoundInstance* const voice = device.CreateVoice(request);
    const qxSoundData* const ring = voice->Channel().data;
    ASSERT_EQ(ring->frameCount, 22050);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (voice->Stream()->fillPosition != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(voice->Stream()->fillPosition, 0);
    EXPECT_LT(RingLevel(*ring, 0, 5512), 0.01) << "the silent quarter";
    EXPECT_NEAR(RingLevel(*ring, 5512 + 512, 7000), 0.354, 0.03) << "before the hole";
    EXPECT_NEAR(RingLevel(*ring, 22050 - 4096, 4096), 0.354, 0.03) << "after the hole";
    device.ReleaseVoice(voice);
    EXPECT_EQ(log.Count("OGGLOADER: Holed.ogg is damaged"), 1);
}

TEST_F(DeviceTest, StreamedAndDecodedVoicesOfOneFileKeepTheirOwnData)
{
    // Either order: the decoded voice plays the file, the streamed one its own ring, never the other's.
    for (const bool streamedFirst : {true, false})
    {
        SCOPED_TRACE(streamedFirst ? "streamed first" : "decoded first");
        qxSoundInstance* voices[2] = {};
        for (const bool streamed : {streamedFirst, !streamedFirst})
        {
            qxSoundRequest request;
            Fill(request, "Music.OGG", 300, 1234);
            request.streamed = streamed;
            voices[streamed ? 1 : 0] = device.CreateVoice(request);
        }
        const qxSoundData* const decoded = voices[0]->Channel().data;
        const qxSoundData* const ring = voices[1]->Channel().data;
        ASSERT_NE(decoded, ring);
        EXPECT_EQ(decoded->frameCount, 300);
        EXPECT_EQ(decoded->pcm[0], 1234 & 0xFF);
        EXPECT_EQ(ring->frameCount, 44100);
        EXPECT_EQ(device.CacheUseCount("Music.OGG"), 1);
        // A second decoded voice shares the decoded data, not the ring.
        qxSoundRequest again;
        Fill(again, "Music.OGG", 300, 1234);
        qxSoundInstance* const third = device.CreateVoice(again);
        EXPECT_EQ(third->Channel().data, decoded);
        for (qxSoundInstance* voice : {voices[0], voices[1], third})
            device.ReleaseVoice(voice);
        EXPECT_EQ(device.CacheEntryCount(), 0);
    }
}
} // namespace

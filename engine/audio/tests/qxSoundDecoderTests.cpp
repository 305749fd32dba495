// The WAV and OGG readers on fixture files: formats, lengths, PCM, looping, seeking and the rejections.
#include "audio/DS8Audio.h"
#include "audio/qxOggDecoder.h"
#include "audio/qxSoundData.h"
#include "audio/qxWavDecoder.h"
#include "audio/tests/qxFixtures.h"
#include "base/tests/qxLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// The PCM bytes of a fixture WAV (its data starts at byte 44).
std::vector<uint8_t> WavData(const std::string& name)
{
    const std::vector<uint8_t> bytes = FixtureBytes(name);
    return {bytes.begin() + 44, bytes.end()};
}

std::vector<uint8_t> ReadBytes(qxSoundDecoder& decoder, int32_t count, int32_t* delivered = nullptr)
{
    std::vector<uint8_t> out(static_cast<size_t>(count), 0xEE);
    const int32_t got = decoder.Read(out.data(), count);
    if (delivered != nullptr)
        *delivered = got;
    return out;
}

void ExpectFormat(const qxSoundDecoder& decoder, int32_t channels, uint32_t rate)
{
    EXPECT_EQ(decoder.format.formatTag, 1);
    EXPECT_EQ(decoder.format.channels, channels);
    EXPECT_EQ(decoder.format.samplesPerSec, rate);
    EXPECT_EQ(decoder.format.avgBytesPerSec, rate * static_cast<uint32_t>(channels) * 2);
    EXPECT_EQ(decoder.format.blockAlign, channels * 2);
    EXPECT_EQ(decoder.format.bitsPerSample, 16);
}

TEST(qxWavDecoder, ReadsTheFormatAndData)
{
    qxWavDecoder decoder("Stereo16.wav", FixtureStream("wav/Stereo16.wav"));
    ASSERT_TRUE(decoder.IsValid());
    ExpectFormat(decoder, 2, 44100);
    EXPECT_EQ(decoder.dataLength, 400);
    EXPECT_FLOAT_EQ(decoder.GetLength(), 400.0f / 176400.0f);
    const std::vector<uint8_t> data = WavData("wav/Stereo16.wav");
    int32_t got = 0;
    EXPECT_EQ(ReadBytes(decoder, 400, &got), data);
    EXPECT_EQ(got, 400);

    // 8-bit and mono files are taken as they are.
    qxWavDecoder eightBit("Mono8.wav", FixtureStream("wav/Mono8.wav"));
    EXPECT_EQ(eightBit.format.bitsPerSample, 8);
    EXPECT_EQ(eightBit.format.channels, 1);
    EXPECT_EQ(eightBit.dataLength, 64);
}

TEST(qxWavDecoder, LoopsAcrossTheEndThenFallsSilent)
{
    qxWavDecoder decoder("Stereo16.wav", FixtureStream("wav/Stereo16.wav"));
    const std::vector<uint8_t> data = WavData("wav/Stereo16.wav");
    ReadBytes(decoder, 300);
    // Loop count 1: the last bytes run straight into the first, and the full count is reported.
    int32_t got = 0;
    std::vector<uint8_t> out = ReadBytes(decoder, 200, &got);
    EXPECT_EQ(got, 200);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, data.begin() + 300));
    EXPECT_TRUE(std::equal(out.begin() + 100, out.end(), data.begin()));
    EXPECT_EQ(decoder.loopCount, 0);
    // No loops left: the rest of the data, then silence.
    out = ReadBytes(decoder, 400, &got);
    EXPECT_EQ(got, 300);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 300, data.begin() + 100));
    EXPECT_TRUE(std::all_of(out.begin() + 300, out.end(), [](uint8_t b) { return b == 0; }));
    out = ReadBytes(decoder, 50, &got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(out, std::vector<uint8_t>(50, 0));

    // Looping for ever over a request many times the data's length.
    decoder.SetLoop(-1);
    decoder.Seek(0.0f);
    out = ReadBytes(decoder, 4000, &got);
    EXPECT_EQ(got, 4000);
    EXPECT_TRUE(std::equal(out.begin() + 3600, out.end(), data.begin()));
}

TEST(qxWavDecoder, SeeksInsideTheData)
{
    qxWavDecoder decoder("Stereo16.wav", FixtureStream("wav/Stereo16.wav"));
    const std::vector<uint8_t> data = WavData("wav/Stereo16.wav");
    decoder.Seek(100.0f / 176400.0f);
    EXPECT_FLOAT_EQ(decoder.GetPosition(), 100.0f / 176400.0f);
    EXPECT_TRUE(std::equal(data.begin() + 100, data.begin() + 110, ReadBytes(decoder, 10).begin()));
    const float outside[][2] = {{-1.0f, 0.0f}, {NAN, 0.0f}, {50.0f, 400.0f / 176400.0f}};
    for (const auto& c : outside)
    {
        decoder.Seek(c[0]);
        EXPECT_FLOAT_EQ(decoder.GetPosition(), c[1]) << c[0];
    }
}

struct Rejection
{
    std::string file;
    const char* line;
};

TEST(qxWavDecoder, RejectsOtherLayoutsWithOneLine)
{
    const Rejection cases[] = {
        {"ogg/Stereo.ogg", "Bad.wav is not an audiofile"},     {"wav/ListChunk.wav", "Bad.wav has no header"},
        {"wav/Format18.wav", "Bad.wav has an invalid header"}, {"wav/Adpcm.wav", "Bad.wav doesn't have PCM encoding"},
        {"wav/FactChunk.wav", "Bad.wav has no data"},
    };
    for (const Rejection& c : cases)
    {
        qxLogCapture log;
        qxWavDecoder decoder("Bad.wav", FixtureStream(c.file));
        EXPECT_FALSE(decoder.IsValid()) << c.file;
        ASSERT_EQ(log.Lines().size(), 1u) << c.file;
        EXPECT_EQ(log.Lines()[0].text, c.line);
        EXPECT_EQ(log.Lines()[0].level, 0);
        EXPECT_EQ(decoder.dataLength, 0);
        int32_t got = -1;
        EXPECT_EQ(ReadBytes(decoder, 64, &got), std::vector<uint8_t>(64, 0)) << c.file;
        EXPECT_EQ(got, 0);
    }
    // "RIFF" but not "WAVE".
    std::vector<uint8_t> bytes = FixtureBytes("wav/Stereo16.wav");
    std::memcpy(bytes.data() + 8, "AVI ", 4);
    qxLogCapture log;
    qxWavDecoder decoder("Bad.wav", BytesStream(bytes));
    EXPECT_EQ(log.Count("Bad.wav is not a wave file"), 1);
}

TEST(qxWavDecoder, DataLengthIsLimitedToTheFile)
{
    std::vector<uint8_t> bytes = FixtureBytes("wav/Stereo16.wav");
    for (const int32_t declared : {0x7FFFFFF0, -5})
    {
        std::memcpy(bytes.data() + 40, &declared, 4);
        qxWavDecoder decoder("Long.wav", BytesStream(bytes));
        EXPECT_EQ(decoder.dataLength, declared > 0 ? 400 : 0);
        std::unique_ptr<qxSoundData> sound(DS8Audio::DecodeSound(decoder, false));
        EXPECT_EQ(sound->pcm.count, decoder.dataLength);
    }
}

// A 3-second 22050 Hz mono tone of 440 Hz at half scale.
TEST(qxOggDecoder, DecodesTheWholeFileToTheExpectedPcm)
{
    qxOggDecoder decoder("Tone3s.ogg", FixtureStream("ogg/Tone3s.ogg"));
    ASSERT_TRUE(decoder.IsValid());
    ExpectFormat(decoder, 1, 22050);
    EXPECT_NEAR(decoder.GetLength(), 3.0f, 1e-6f);
    EXPECT_EQ(decoder.dataLength, 132300);

    // Decoded whole, the sound is the tone, within what a lossy codec changes.
    std::unique_ptr<qxSoundData> sound(DS8Audio::DecodeSound(decoder, false));
    ASSERT_EQ(sound->frameCount, 66150);
    double error = 0.0;
    for (int32_t i = 0; i < sound->frameCount; ++i)
    {
        const int16_t sample = static_cast<int16_t>(sound->pcm[2 * i] | sound->pcm[2 * i + 1] << 8);
        error += std::abs(sample / 32768.0 - 0.5 * std::sin(2.0 * M_PI * 440.0 * i / 22050.0));
    }
    EXPECT_LT(error / sound->frameCount, 0.02);
}

TEST(qxOggDecoder, LoopsSeeksAndFallsSilent)
{
    qxOggDecoder decoder("Tone3s.ogg", FixtureStream("ogg/Tone3s.ogg"));
    std::vector<uint8_t> buffer(4096);
    int64_t total = 0;
    int32_t reads = 0;
    // Loop count 1: the file plays twice, then every read is silence.
    while (reads < 10000)
    {
        const int32_t got = decoder.Read(buffer.data(), 4096);
        ++reads;
        if (got == 0)
            break;
        total += got;
    }
    EXPECT_EQ(total, 2 * 132300);
    EXPECT_EQ(buffer, std::vector<uint8_t>(4096, 0));
    EXPECT_EQ(decoder.Read(buffer.data(), 0), 0);

    decoder.Seek(1.5f);
    EXPECT_NEAR(decoder.GetPosition(), 1.5f, 1e-3f);
    ASSERT_GT(decoder.Read(buffer.data(), 4096), 0);
    // The tone at 1.5 s: a whole number of cycles, so it starts again near 0 and rises.
    const int16_t first = static_cast<int16_t>(buffer[20] | buffer[21] << 8);
    EXPECT_NEAR(first / 32768.0, 0.5 * std::sin(2.0 * M_PI * 440.0 * 10 / 22050.0), 0.05);
}

TEST(qxOggDecoder, OtherBytesAreNotAnOggFile)
{
    qxLogCapture log;
    qxOggDecoder decoder("Stereo16.wav", FixtureStream("wav/Stereo16.wav"));
    EXPECT_FALSE(decoder.IsValid());
    EXPECT_EQ(log.Count("OGGLOADER: Stereo16.wav is not a valid OGG file"), 1);
    std::vector<uint8_t> buffer(64, 0xEE);
    EXPECT_EQ(decoder.Read(buffer.data(), 64), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0));
    EXPECT_EQ(decoder.GetLength(), 0.0f);
    std::unique_ptr<qxSoundData> sound(DS8Audio::DecodeSound(decoder, false));
    EXPECT_TRUE(sound->IsEmpty());
}

TEST(qxOggDecoder, LoopingFileWithNothingToDecodeReturnsSilence)
{
    // Cut inside its only audio page: the headers open, no packet decodes. Looping for ever must not spin.
    std::vector<uint8_t> bytes = FixtureBytes("ogg/Tone3s.ogg");
    ASSERT_GT(bytes.size(), 100u);
    bytes.erase(bytes.end() - 100, bytes.end());
    qxOggDecoder decoder("Cut.ogg", BytesStream(bytes));
    ASSERT_TRUE(decoder.IsValid());
    decoder.SetLoop(-1);
    std::vector<uint8_t> buffer(4096, 0xEE);
    EXPECT_EQ(decoder.Read(buffer.data(), 4096), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(4096, 0));
    std::unique_ptr<qxSoundData> sound(DS8Audio::DecodeSound(decoder, false));
    EXPECT_TRUE(sound->IsEmpty());
}
TEST(qxOggDecoder, SeekOutsideTheFileKeepsThePosition)
{
    qxOggDecoder decoder("Tone3s.ogg", FixtureStream("ogg/Tone3s.ogg"));
    decoder.Seek(1.5f);
    for (const float outside : {-1.0f, NAN, 50.0f})
    {
        decoder.Seek(outside);
        EXPECT_NEAR(decoder.GetPosition(), 1.5f, 1e-3f) << outside;
    }
}

// The damaged fixtures: Cut.wav holds half the data its header gives; Holed.ogg is a three-second 440 Hz tone
// at half scale in small pages with its second page of sound (samples 7808 to 16512) taken out; Flipped.ogg is
// the same file with one bit of its third page of sound flipped; Cut.ogg ends inside its fourth.
std::unique_ptr<qxSoundDecoder> FixtureDecoder(const std::string& file)
{
    const std::string name = file.substr(file.find('/') + 1);
    if (file.ends_with(".wav"))
        return std::make_unique<qxWavDecoder>(name.c_str(), FixtureStream(file));
    return std::make_unique<qxOggDecoder>(name.c_str(), FixtureStream(file));
}

TEST(qxSoundDecoders, DamageIsReportedOnceNamingTheFile)
{
    struct Case
    {
        std::string file;
        const char* line; // null: a whole file, no line
    };
    const Case cases[] = {
        {"wav/Stereo16.wav", nullptr},
        {"wav/Cut.wav", "Cut.wav is damaged: it ends early"},
        {"ogg/Tone3s.ogg", nullptr},
        {"ogg/Cut.ogg", "OGGLOADER: Cut.ogg is damaged: it ends early"},
        {"ogg/Holed.ogg", "OGGLOADER: Holed.ogg is damaged: a part of it is missing"},
        {"ogg/Flipped.ogg", "OGGLOADER: Flipped.ogg is damaged: a part of it is missing"},
    };
    for (const Case& c : cases)
    {
        qxLogCapture log;
        const std::unique_ptr<qxSoundDecoder> decoder = FixtureDecoder(c.file);
        // Three passes over the file, past its damage each time.
        decoder->SetLoop(2);
        std::vector<uint8_t> buffer(4096);
        int64_t total = 0;
        for (int32_t reads = 0; reads < 10000; ++reads)
        {
            const int32_t got = decoder->Read(buffer.data(), 4096);
            total += got;
            if (got == 0 && decoder->IsAtEnd())
                break;
        }
        EXPECT_TRUE(decoder->IsAtEnd()) << c.file;
        EXPECT_GT(total, 0) << c.file;
        if (c.line == nullptr)
        {
            EXPECT_TRUE(log.Lines().empty()) << c.file << ": " << log.Lines()[0].text;
            continue;
        }
        ASSERT_EQ(log.Lines().size(), 1u) << c.file;
        EXPECT_EQ(log.Lines()[0].text, c.line);
        EXPECT_EQ(log.Lines()[0].level, 1);
    }
}

TEST(qxOggDecoder, HoledFileDecodesPastTheHoleWhole)
{
    qxLogCapture log;
    qxOggDecoder decoder("Holed.ogg", FixtureStream("ogg/Holed.ogg"));
    std::unique_ptr<qxSoundData> sound(DS8Audio::DecodeSound(decoder, false));
    // Everything but the missing page, give or take the packet that spans the hole.
    EXPECT_NEAR(sound->frameCount, 66150 - (16512 - 7808), 1024);
    // The last quarter second is still the tone (its level is half scale / sqrt 2).
    double sum = 0.0;
    const int32_t tail = 22050 / 4;
    for (int32_t i = sound->frameCount - tail; i < sound->frameCount; ++i)
    {
        const double sample = static_cast<int16_t>(sound->pcm[2 * i] | sound->pcm[2 * i + 1] << 8) / 32768.0;
        sum += sample * sample;
    }
    EXPECT_NEAR(std::sqrt(sum / tail), 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_EQ(log.Lines().size(), 1u);
}
} // namespace

// The movie decoder over movies the encoder writes: pictures and sound come back as they went in, and bytes
// that are no movie are refused or end the movie early without harm.
#include "platform/qxMovieDecoder.h"
#include "platform/qxMovieModule.h"
#include "platform/tests/qxMovieMemorySource.h"
#include "platform/tests/qxTestMovie.h"

#include <gtest/gtest.h>

namespace
{

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
// At 0.04 s a picture this makes a movie of 0.4 s, the length the sound is measured against.
constexpr int32_t kFrames = 10;
constexpr int32_t kRate = 44100;

uint32_t PictureColor(int32_t frame, int32_t x)
{
    return TestMovieColor(frame, x, kWidth);
}

// An audio rate of 0 writes a movie without a sound track. The 8000 is the sound's level, which
// the decoded samples are compared with.
std::vector<uint8_t> TestMovie(int32_t audioRate)
{
    return EncodeTestMovie(kWidth, kHeight, kFrames, audioRate, 8000);
}

TEST(MovieDecoder, PicturesAndSoundComeBackAsWritten)
{
    const std::vector<uint8_t> bytes = TestMovie(kRate);
    // The second pass plays at 22050, so the 44100 track has to be resampled.
    for (const int32_t playRate : {kRate, kRate / 2})
    {
        std::string error;
        auto decoder = qxMovieDecoder::Open(MemoryMovieSource(bytes.data(), bytes.size()), playRate, error);
        ASSERT_NE(decoder, nullptr) << error;
        EXPECT_EQ(decoder->GetWidth(), kWidth);
        EXPECT_EQ(decoder->GetHeight(), kHeight);
        EXPECT_TRUE(decoder->HasAudio());
        qxMovieFrame frame;
        std::vector<int16_t> pcm;
        // Sound read ahead of the pictures comes first; the pictures still all arrive, in order.
        decoder->ReadAhead(0.2);
        // TakeAudio appends to pcm: the pieces taken here, after each picture and at the end are
        // measured together as the whole track.
        decoder->TakeAudio(pcm);
        // 0.2 s of stereo is 17640 samples at 44100 and 8820 at 22050.
        EXPECT_GE(pcm.size(), static_cast<size_t>(0.2 * playRate * 2));
        int32_t frames = 0;
        while (decoder->NextFrame(frame))
        {
            ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
            EXPECT_NEAR(frame.time, frames * 0.04, 1e-6);
            // The samples lie 8 pixels in from each edge, in the middle row, but are compared with
            // the edge columns' colours, so the picture must keep its colour over that distance.
            const uint32_t left = frame.pixels[static_cast<size_t>(kHeight / 2 * kWidth + 8)];
            const uint32_t right = frame.pixels[static_cast<size_t>(kHeight / 2 * kWidth + kWidth - 8)];
            EXPECT_TRUE(NearColor(left, PictureColor(frames, 0))) << std::hex << left << " frame " << frames;
            EXPECT_TRUE(NearColor(right, PictureColor(frames, kWidth - 1))) << std::hex << right;
            decoder->TakeAudio(pcm);
            ++frames;
        }
        // Collects the sound that became ready after the last picture's take; the length check
        // below needs all of it.
        decoder->TakeAudio(pcm);
        EXPECT_EQ(frames, kFrames);
        // NextFrame returns false at the end and on a failure alike; the empty error tells that
        // this was the end.
        EXPECT_EQ(decoder->GetError(), "");
        // 0.4 s of stereo at the play rate, the resampler's edges aside.
        const double expected = 0.4 * playRate * 2;
        // At 44100 this expects 35280 samples, give or take about 705.
        EXPECT_NEAR(static_cast<double>(pcm.size()), expected, expected * 0.02);
        ASSERT_GT(pcm.size(), 200u);
        // Samples alternate left and right, so 100 and 101 are the two channels of frame 50, clear
        // of the resampler's start. Their opposite signs would show swapped channels.
        EXPECT_NEAR(pcm[100], 8000, 200);
        EXPECT_NEAR(pcm[101], -8000, 200);
    }
}

TEST(MovieDecoder, SilentMovieAndMovieWithoutSoundPlayback)
{
    // A movie without a sound track, and a movie whose sound the caller does not want.
    const std::vector<uint8_t> silent = TestMovie(0);
    const std::vector<uint8_t> withSound = TestMovie(kRate);
    const struct
    {
        const std::vector<uint8_t>* bytes;
        int32_t playRate;
    } cases[] = {{&silent, kRate}, {&withSound, 0}};
    for (const auto& c : cases)
    {
        std::string error;
        auto decoder = qxMovieDecoder::Open(MemoryMovieSource(c.bytes->data(), c.bytes->size()), c.playRate, error);
        ASSERT_NE(decoder, nullptr) << error;
        // HasAudio tells whether sound will be delivered, not whether the file has a track: a play
        // rate of 0 turns it off for the second case.
        EXPECT_FALSE(decoder->HasAudio());
        qxMovieFrame frame;
        int32_t frames = 0;
        while (decoder->NextFrame(frame))
            ++frames;
        EXPECT_EQ(frames, kFrames);
        std::vector<int16_t> pcm;
        decoder->TakeAudio(pcm);
        EXPECT_TRUE(pcm.empty());
    }
}

TEST(MovieDecoder, BytesThatAreNoMovieAreRefused)
{
    const std::vector<uint8_t> movie = TestMovie(kRate);
    std::vector<uint8_t> noise(4096);
    // The fixed start value makes the noise the same on each run; the first step gives x = 2745024
    // and the byte 41. Overflow simply wraps, as the type is unsigned.
    uint32_t x = 1;
    for (uint8_t& b : noise)
    {
        x = x * 214013u + 2531011u;
        b = static_cast<uint8_t>(x >> 16);
    }
    // A RIFF header of the WAVE kind with nothing after it: a known container, but no movie.
    const std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // The last case is the true start of a movie, cut after 64 bytes, too short to open.
    const std::vector<uint8_t> cases[] = {{}, noise, wave, std::vector<uint8_t>(movie.begin(), movie.begin() + 64)};
    for (const std::vector<uint8_t>& bytes : cases)
    {
        std::string error;
        EXPECT_EQ(qxMovieDecoder::Open(MemoryMovieSource(bytes.data(), bytes.size()), kRate, error), nullptr)
            << bytes.size();
        EXPECT_NE(error, "");
    }
}

// Works on its own copy and overwrites the middle third, leaving start and end as they were: of
// 300 bytes, 100 to 199 change, the first to 700 mod 256 = 188.
std::vector<uint8_t> Damage(std::vector<uint8_t> bytes)
{
    for (size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

TEST(MovieDecoder, CutOrDamagedMovieEndsEarlyWithoutHarm)
{
    const std::vector<uint8_t> movie = TestMovie(kRate);
    const std::vector<uint8_t> damaged = Damage(movie);
    const std::vector<uint8_t> cut(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(movie.size() / 2));
    for (const std::vector<uint8_t>* bytes : {&damaged, &cut})
    {
        std::string error;
        auto decoder = qxMovieDecoder::Open(MemoryMovieSource(bytes->data(), bytes->size()), kRate, error);
        // Refusing such a movie at once is as good as ending it early.
        if (decoder == nullptr)
            continue;
        qxMovieFrame frame;
        int32_t frames = 0;
        // The limit of 100 turns a decoder that never ends into a failed check instead of a hang.
        while (decoder->NextFrame(frame) && frames < 100)
            ++frames;
        EXPECT_LT(frames, 100);
    }
}

TEST(MovieDecoder, DamageInAMovieThatStillPlaysIsTold)
{
    const std::vector<uint8_t> movie = TestMovie(kRate);
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // The picture counts hang on where the cuts fall in the encoded bytes, so changing the
        // test movie's size, length or encoding can move them.
        int32_t frames;
        const char* damage;
    } cases[] = {
        {"whole", movie, kFrames, ""},
        {"cut in the middle", std::vector<uint8_t>(movie.begin(), movie.begin() + 60000), 7,
         "it ends early, after 7 of 10 pictures"},
        {"cut after the last picture", std::vector<uint8_t>(movie.begin(), movie.end() - 4000), kFrames,
         "it ends early: its sound stops before the end"},
        {"bits flipped in the pictures", FlipPictureBits(movie), kFrames, "a picture does not decode"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        auto decoder = qxMovieDecoder::Open(MemoryMovieSource(c.bytes.data(), c.bytes.size()), kRate, error);
        ASSERT_NE(decoder, nullptr) << c.what << ": " << error;
        qxMovieFrame frame;
        int32_t frames = 0;
        while (decoder->NextFrame(frame) && frames < 100)
            ++frames;
        EXPECT_EQ(frames, c.frames) << c.what;
        // Damage a movie plays on through is no error: it is reported by GetDamage alone, which is
        // asked once the pictures have run out.
        EXPECT_EQ(decoder->GetError(), "") << c.what;
        EXPECT_EQ(decoder->GetDamage(), c.damage) << c.what;
    }
}

// The decoder is a module: the first place it loads from opens the movie; a place without it, or a library that
// is not it, is passed over; with no module at all every movie is refused with the reasons, nothing crashes.
TEST(MovieDecoder, ModuleIsTakenFromTheFirstPlaceItLoadsFrom)
{
    const std::vector<uint8_t> movie = TestMovie(0);
    // The last of the listed places has to hold a module that loads, as both opening cases rely on
    // it.
    const std::string built = MovieModulePlaces().back();
    const std::string missing = "/nonexistent/morvane-movies.so";
    const struct
    {
        std::vector<std::string> places;
        bool opens;
        // Parts the error must contain, not its full text; with several places tried, the reason
        // for each one has to be there.
        std::vector<std::string> reasons;
    } cases[] = {
        {{built}, true, {}},
        {{missing, "libz.so.1", built}, true, {}},
        {{}, false, {"movie module"}},
        {{missing}, false, {"movie module", missing}},
        {{missing, "libz.so.1"}, false, {missing, "libz.so.1 has no decoder"}},
    };
    for (const auto& c : cases)
    {
        std::string error;
        auto decoder = OpenMovieDecoderIn(c.places, MemoryMovieSource(movie.data(), movie.size()), kRate, error);
        EXPECT_EQ(decoder != nullptr, c.opens) << c.places.size() << ": " << error;
        for (const std::string& reason : c.reasons)
            EXPECT_NE(error.find(reason), std::string::npos) << error;
        if (decoder == nullptr)
            continue;
        qxMovieFrame frame;
        int32_t frames = 0;
        // Playing to the end shows that the decoder from the module works and does not merely
        // open.
        while (decoder->NextFrame(frame))
            ++frames;
        EXPECT_EQ(frames, kFrames);
    }
}

} // namespace

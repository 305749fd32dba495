// The sample intro movie: two seconds of generated pictures with a tone, written as "Intro1.AVI".
#include "tools/SampleBuilder.h"

#include "base/qxFileWriter.h"
#include "base/qxLog.h"
#include "platform/qxMovieEncoder.h"

#include <cmath>

namespace
{

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int32_t kFramesPerSecond = 25;
constexpr int32_t kRate = 44100;

} // namespace

std::vector<uint8_t> SampleIntroMovie()
{
    qxMovieEncodeDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.framesPerSecond = kFramesPerSecond;
    // 25 frames a second times 2 gives 50 frames, so index runs from 0 to 49 in the callbacks
    // below.
    desc.frameCount = kFramesPerSecond * 2;
    desc.audioRate = kRate;
    // A dark blue field with a bar sweeping from left to right and a band that brightens over time.
    desc.picture = [](int32_t index, std::vector<uint32_t>& pixels) {
        // Dividing by 49, the last index, makes the sweep end exactly at the edge: barX goes from
        // 0 to 280, where the 40-pixel bar touches the right side.
        const int32_t barX = index * (kWidth - 40) / (kFramesPerSecond * 2 - 1);
        // Grey level from 0 on the first frame to 255 on the last; frame 25 gives 130.
        const uint32_t band = static_cast<uint32_t>(index * 255 / (kFramesPerSecond * 2 - 1));
        for (int32_t y = 0; y < kHeight; ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                uint32_t color = 0xFF102040u;
                // The bar is tested before the band, so it stays in front where they cross.
                if (x >= barX && x < barX + 40)
                    color = 0xFFF0C020u;
                else if (y >= kHeight / 2 - 10 && y < kHeight / 2 + 10)
                    color = 0xFF000000u | band << 16 | band << 8 | band;
                pixels[static_cast<size_t>(y * kWidth + x)] = color;
            }
        }
    };
    // A 440 Hz tone that fades out over the two seconds.
    desc.sound = [](int32_t index, std::vector<int16_t>& pcm) {
        // 44100 / 25 is exactly 1764, so no samples are lost between frames.
        const int32_t perFrame = kRate / kFramesPerSecond;
        for (int32_t i = 0; i < perFrame; ++i)
        {
            // Counting samples from the movie's start, not the frame's, keeps the sine's phase
            // unbroken across frames.
            const int32_t n = index * perFrame + i;
            const double t = static_cast<double>(n) / kRate;
            const double level = 8000.0 * (1.0 - t / 2.0);
            const auto value = static_cast<int16_t>(level * std::sin(2.0 * 3.14159265358979 * 440.0 * t));
            // Left and right are interleaved and equal, so pcm needs room for 3528 values per
            // frame.
            pcm[static_cast<size_t>(i) * 2] = value;
            pcm[static_cast<size_t>(i) * 2 + 1] = value;
        }
    };
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeMovie(desc, bytes, error))
    {
        LogPrint("morvane-sample: the intro movie cannot be written: %s", qxString(error.c_str()));
        // An empty result is how the caller learns of the failure, so partial output must not
        // remain.
        bytes.clear();
    }
    return bytes;
}

bool WriteSampleMovies()
{
    const std::vector<uint8_t> movie = SampleIntroMovie();
    if (movie.empty())
        return false;
    qxFileWriter out(u"Intro1.AVI");
    out.Write(movie.data(), static_cast<int32_t>(movie.size()));
    return out.IsOpen();
}

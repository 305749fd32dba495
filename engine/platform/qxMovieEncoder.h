// qxMovieEncoder: writes a short AVI movie (MPEG-4 part 2 pictures, 16-bit PCM stereo sound) from pictures and
// sound the caller generates, for the sample game folder and for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct qxMovieEncodeDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t framesPerSecond = 25;
    int32_t frameCount = 0;
    // 0: no sound track.
    int32_t audioRate = 0;
    // Fills picture `index` (width x height values 0xAARRGGBB, top row first).
    std::function<void(int32_t index, std::vector<uint32_t>& pixels)> picture;
    // Fills the sound that plays with picture `index` (interleaved stereo; the vector arrives sized).
    std::function<void(int32_t index, std::vector<int16_t>& pcm)> sound;
};

// The file's bytes; false with the reason in error.
bool EncodeMovie(const qxMovieEncodeDesc& desc, std::vector<uint8_t>& bytes, std::string& error);

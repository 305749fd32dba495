// Generated movies for tests: a picture whose left half is red with a green that grows with the frame
// number and whose right half is blue, with a square wave of the given level as sound.
#pragma once

#include "qxMovieEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

inline uint32_t TestMovieColor(int32_t frame, int32_t x, int32_t width)
{
    return x < width / 2 ? 0xFFE00000u | static_cast<uint32_t>(frame * 20) << 8 : 0xFF0000E0u;
}

// 25 frames a second; audioRate 0 writes no sound track.
inline std::vector<uint8_t> EncodeTestMovie(int32_t width, int32_t height, int32_t frames, int32_t audioRate,
                                            int16_t level)
{
    qxMovieEncodeDesc desc;
    desc.width = width;
    desc.height = height;
    desc.framesPerSecond = 25;
    desc.frameCount = frames;
    desc.audioRate = audioRate;
    desc.picture = [width](int32_t index, std::vector<uint32_t>& pixels) {
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = TestMovieColor(index, static_cast<int32_t>(i % static_cast<size_t>(width)), width);
    };
    desc.sound = [level](int32_t, std::vector<int16_t>& pcm) {
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(i % 2 == 0 ? level : -level);
    };
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(EncodeMovie(desc, bytes, error)) << error;
    return bytes;
}

// Each channel within what the lossy picture coding may change.
inline bool NearColor(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 12)
            return false;
    }
    return true;
}

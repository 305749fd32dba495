// Generated movies for tests: a picture whose left half is red with a green that grows with the frame
// number and whose right half is blue, with a square wave of the given level as sound.
#pragma once

#include "platform/qxMovieEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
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

// Where the data of picture n lies in a movie the encoder wrote (the n-th "00dc" chunk of its "movi" list):
// {offset, size}; {0, 0} when there is none.
inline std::pair<size_t, size_t> TestMoviePicture(const std::vector<uint8_t>& movie, int32_t n)
{
    const auto tagAt = [&movie](size_t i, const char* tag) {
        return i + 4 <= movie.size() && movie[i] == tag[0] && movie[i + 1] == tag[1] && movie[i + 2] == tag[2] &&
               movie[i + 3] == tag[3];
    };
    size_t i = 0;
    while (i < movie.size() && !tagAt(i, "movi"))
        ++i;
    for (i += 4; i + 8 <= movie.size(); i += 2)
    {
        const size_t size = movie[i + 4] | movie[i + 5] << 8 | movie[i + 6] << 16 | size_t{movie[i + 7]} << 24;
        if (i + 8 + size > movie.size())
            return {};
        if (tagAt(i, "00dc") && n-- == 0)
            return {i + 8, size};
        // Chunks are padded to an even size.
        i += 8 + size - 2 + size % 2;
    }
    return {};
}

// One bit flipped at a quarter and at seven eighths of every picture: damage the picture decoder notices (a
// single flip may only change a picture a little, which no decoder can tell).
inline std::vector<uint8_t> FlipPictureBits(std::vector<uint8_t> movie)
{
    int32_t pictures = 0;
    for (;; ++pictures)
    {
        const auto [offset, size] = TestMoviePicture(movie, pictures);
        if (size <= 8)
            break;
        movie[offset + size / 4] ^= 0x10;
        movie[offset + size * 7 / 8] ^= 0x10;
    }
    EXPECT_GT(pictures, 0);
    return movie;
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

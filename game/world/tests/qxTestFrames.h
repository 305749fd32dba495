// Frames read back by the GL tests: the pixel under a point of the scene, and PNG files kept for a look at
// what a test saw.
#pragma once

#include "render/qxCamera.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

// A PNG of the frame (8-bit RGB, rows from the top), for a look at what the test saw.
inline void WritePng(const std::filesystem::path& path, const std::vector<uint32_t>& pixels, int32_t width,
                     int32_t height)
{
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < height; ++y)
    {
        raw.push_back(0);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
            raw.insert(raw.end(),
                       {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(packedSize);
    std::ofstream out(path, std::ios::binary);
    const auto chunk = [&out](const char* type, const std::vector<uint8_t>& data) {
        const auto be32 = [&out](uint32_t v) {
            const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
            out.write(b, 4);
        };
        be32(static_cast<uint32_t>(data.size()));
        out.write(type, 4);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        be32(static_cast<uint32_t>(crc));
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    const std::vector<uint8_t> header = {0,
                                         0,
                                         static_cast<uint8_t>(width >> 8),
                                         static_cast<uint8_t>(width),
                                         0,
                                         0,
                                         static_cast<uint8_t>(height >> 8),
                                         static_cast<uint8_t>(height),
                                         8,
                                         2,
                                         0,
                                         0,
                                         0};
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
}

// How many pixels of two frames differ in colour (alpha aside).
inline int32_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int32_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF) ? 1 : 0;
    return count;
}

// The frame's pixel under the point as the camera projects it; 0 (with a failure) when it falls outside.
inline uint32_t PixelAt(const std::vector<uint32_t>& frame, const qxCamera& camera, const qxVector3& point,
                        int32_t width, int32_t height)
{
    const qxPoint p = camera.ProjectPoint(point);
    const auto x = static_cast<int32_t>(p.x);
    const auto y = static_cast<int32_t>(p.y);
    EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << "," << y;
    if (x < 0 || x >= width || y < 0 || y >= height || frame.size() != static_cast<size_t>(width * height))
        return 0;
    return frame[static_cast<size_t>(y * width + x)];
}

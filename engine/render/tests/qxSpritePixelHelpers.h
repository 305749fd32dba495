// Helpers of the batcher's pixel tests on the GL device: the frame read back, and a colour comparison that
// allows the rounding of blending.
#pragma once

#include "core/qxVideoDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// Every channel within 2 of the other's.
inline bool NearPixel(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        if (std::abs(static_cast<int32_t>((a >> shift) & 255) - static_cast<int32_t>((b >> shift) & 255)) > 2)
            return false;
    }
    return true;
}

// Ends the scene, presents it and reads the front buffer, top row first.
inline std::vector<uint32_t> PresentedFrame(qxVideoDevice& device)
{
    device.EndScene();
    device.Present();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(device.ReadFrontBuffer(pixels));
    return pixels;
}

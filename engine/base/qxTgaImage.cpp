// The TGA picture writer.
#include "base/qxTgaImage.h"

#include "base/qxWriter.h"

#include <cstddef>

// Checks the sizes before the first write, then sends header and pixels through the writer's typed
// little-endian calls.
bool WriteTgaImage(qxWriter& out, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    const uint8_t header[] = {0, 0, 2, 0, 0, 0, 0, 0};
    out.Write(header, sizeof(header));
    out.WriteShort(0);
    out.WriteShort(0);
    out.WriteShort(static_cast<int16_t>(width));
    out.WriteShort(static_cast<int16_t>(height));
    out.WriteByte(32);
    out.WriteByte(0);
    // With height 3 the rows go out as 2, 1, 0.
    for (int32_t row = height - 1; row >= 0; --row)
    {
        // Little-endian, so 0xAARRGGBB lands as blue, green, red, alpha.
        for (int32_t x = 0; x < width; ++x)
            out.WriteInt(static_cast<int32_t>(pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + x]));
    }
    return true;
}

// Fuzz target: texture pixel data in any engine format through the converter and the resampler, as texture
// files deliver it. The first three bytes choose the format and the size; the rest are the pixels.
#include "render/qxTextureFormats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int32_t format = data[0] % 8;
    const int32_t width = data[1] % 64 + 1;
    const int32_t height = data[2] % 64 + 1;
    const int32_t pitch = GetUploadPitch(format, width);
    const int64_t needed = static_cast<int64_t>(pitch) * GetUploadRows(format, height);
    if (pitch <= 0 || needed > static_cast<int64_t>(size - 3))
        return 0;
    std::vector<uint32_t> pixels;
    if (DecodeToArgb(format, data + 3, pitch, width, height, pixels))
        ResampleArgb(pixels, width, height, width / 2 + 1, height * 2);
    return 0;
}

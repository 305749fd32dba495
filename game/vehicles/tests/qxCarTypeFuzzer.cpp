// Feeds any bytes to the car-type file reader. Whatever it accepts must write back to a file that reads to the
// same numbers, and a version-6 input of exactly its fields' length must come back byte for byte (the two
// header words a reader ignores aside).
#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "vehicles/qxCarSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    qxMemoryStream in(u"Vehicles\\Fuzz.QXC", data, static_cast<int32_t>(size));
    qxCarSettings settings;
    if (ReadCarTypeFile(in, settings) != nullptr)
        return 0;
    qxMemoryWriter out;
    WriteCarTypeFile(out, settings);
    const std::vector<uint8_t>& written = out.Bytes();
    qxMemoryStream again(u"Vehicles\\Fuzz.QXC", written);
    qxCarSettings reread;
    if (ReadCarTypeFile(again, reread) != nullptr || !(reread == settings))
        std::abort();
    int32_t version = 0;
    std::memcpy(&version, data + 11, 4);
    if (version == kCarTypeFileVersion && written.size() == size &&
        std::memcmp(written.data() + 11, data + 11, size - 11) != 0)
        std::abort();
    return 0;
}

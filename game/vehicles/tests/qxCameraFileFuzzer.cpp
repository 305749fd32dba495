// Feeds any bytes to the camera-file reader. A view it accepts writes back to the same bytes, the version
// word aside (every version reads alike and the writer writes 2).
#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "vehicles/qxCameraFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    qxMemoryStream in(u"1.CAM", data, static_cast<int32_t>(size));
    qxCamMode view;
    if (!ReadCameraFile(in, view))
        return 0;
    qxMemoryWriter out;
    WriteCameraFile(out, view);
    const std::vector<uint8_t>& written = out.Bytes();
    if (written.size() != size || std::memcmp(written.data(), data, 3) != 0 ||
        std::memcmp(written.data() + 7, data + 7, size - 7) != 0 || view.collide != 1)
        std::abort();
    return 0;
}

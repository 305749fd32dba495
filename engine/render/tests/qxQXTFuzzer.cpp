// Fuzz target: texture file bytes through the .QXT loader onto the headless device.
#include "base/qxLog.h"
#include "base/qxMemoryStream.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "render/qxQXTLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    qxLog::Get()->SetLevel(-1);
    // One device for every input: its back buffer alone would dominate the time of each run.
    static qxNullVideoDevice device(1, 1);
    qxMemoryStream stream(u"F.QXT", data, static_cast<int32_t>(size));
    delete qxQXTLoader::LoadFromStream(stream, u"F.QXT", device);
    return 0;
}

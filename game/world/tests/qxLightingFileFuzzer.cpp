// Fuzz target for the sky folder's lighting files: any bytes read as a flare file and as a lighting file
// (with and without its fog) without a fault, and a refused file changes nothing.
#include "base/qxMemoryStream.h"
#include "world/qxEnvironment.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const auto bytes = static_cast<int32_t>(size);

    qxMemoryStream flare(u"Skies\\Fuzz\\Flare.ZKS", data, bytes);
    qxVector3 sun(7.0f, 7.0f, 7.0f);
    if (!qxLightingFile::ReadFlare(flare, sun) && (sun.x != 7.0f || sun.y != 7.0f || sun.z != 7.0f))
        std::abort();

    for (const bool withFog : {true, false})
    {
        qxMemoryStream lighting(u"Skies\\Fuzz\\Lighting.ZKS", data, bytes);
        qxEnvLights lights;
        qxEnvFog fog;
        fog.range = 7.0f;
        const bool read = qxLightingFile::ReadLighting(lighting, lights, withFog ? &fog : nullptr);
        // Accepted: the header and three whole lights were there.
        if (read && size < 7 + 3 * sizeof(qxEnvLight))
            std::abort();
        if (!read && (fog.range != 7.0f || lights[0].intensity != 0.0f))
            std::abort();
    }
    return 0;
}

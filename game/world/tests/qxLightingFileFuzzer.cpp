// Fuzz target for the sky folder's lighting files: any bytes read as a flare file and as a lighting file
// (with and without its fog) without a fault, a refused file changes nothing, and whatever is read reaches the
// renderer as finite numbers with a positive fog range.
#include "base/qxMemoryStream.h"
#include "world/qxEnvironment.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
bool Finite(std::initializer_list<float> values)
{
    for (const float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

bool Finite(const qxColor& c)
{
    return Finite({c.r, c.g, c.b, c.a});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const auto bytes = static_cast<int32_t>(size);

    qxMemoryStream flare(u"Skies\\Fuzz\\Flare.ZKS", data, bytes);
    qxVector3 sun(7.0f, 7.0f, 7.0f);
    if (!qxLightingFile::ReadFlare(flare, sun) && (sun.x != 7.0f || sun.y != 7.0f || sun.z != 7.0f))
        std::abort();
    if (!Finite({sun.x, sun.y, sun.z}))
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
        for (const qxEnvLight& light : lights)
        {
            if (!Finite({light.vector.x, light.vector.y, light.vector.z, light.vector.w, light.intensity}) ||
                !Finite(light.ambient) || !Finite(light.diffuse) || !Finite(light.specular))
                std::abort();
        }
        if (!(fog.range > 0.0f) || !Finite({fog.range, fog.intensity}) || !Finite(fog.colour))
            std::abort();
    }
    return 0;
}

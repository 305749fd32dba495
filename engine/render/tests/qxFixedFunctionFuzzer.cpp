// Fuzz target for fixed-function descriptions: the same bytes read as a lighting and as a texture-stage
// description without a fault.
#include "render/qxLightingProgram.h"
#include "render/qxTextureStageProgram.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    qxLightingProgram lighting;
    lighting.Parse(data, static_cast<int32_t>(size), u"Fuzz.QXLS");
    qxTextureStageProgram stages;
    stages.Parse(data, static_cast<int32_t>(size), u"Fuzz.QXLS");
    stages.IsValid();
    if (lighting.stages.size() + lighting.lights.size() > size / 3 + 1 || stages.stages.size() > size / 3 + 1)
        std::abort();
    return 0;
}

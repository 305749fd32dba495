// Fuzz target: HLSL program sources as material folders deliver them, through the translator (its own
// rewriting of integer globals and D3D9 pixel inputs, then glslang and SPIRV-Cross). The first byte picks
// the stage; the rest is the source.
#include "qxHLSLTranslator.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qxShaderStage stage = (data[0] & 1) != 0 ? qxShaderStage::Vertex : qxShaderStage::Pixel;
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    qxHLSLTranslator::TranslateUncached(stage, source, {}, nullptr, error);
    return 0;
}

// Fuzz target: HLSL program sources as material folders deliver them, translated where the game translates them:
// in the shader helper process (the translator's own rewriting of integer globals and D3D9 pixel inputs, then
// glslang and SPIRV-Cross). The compiler may crash or hang on a program, which the helper is there to contain;
// the game's side must then fail that program alone. The first byte picks the stage; the rest is the source.
#include "render/qxShaderHelperProcess.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Seconds: a hanging program costs this much, a legitimate one a few milliseconds.
    static qxShaderHelperProcess helper(MORVANE_SHADER_HELPER, 5000);
    if (size < 1)
        return 0;
    const qxShaderStage stage = (data[0] & 1) != 0 ? qxShaderStage::Vertex : qxShaderStage::Pixel;
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    std::shared_ptr<const qxTranslatedShader> shader;
    std::string message;
    const auto outcome = helper.Translate(stage, source, {}, nullptr, shader, message);
    if (outcome == qxShaderHelperProcess::Outcome::Unavailable ||
        (outcome == qxShaderHelperProcess::Outcome::Translated && shader == nullptr))
        __builtin_trap();
    return 0;
}

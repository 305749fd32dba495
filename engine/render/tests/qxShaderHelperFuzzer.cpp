// Fuzz target: HLSL programs as the game sends them to its shader helper process, includes and all. The first
// byte picks the stage; the rest holds the source and then the files it may include, separated by NUL bytes. An
// include of any name reads one of those files (picked by the name), so that no name has to be guessed. The
// helper may crash or hang on a program (that is what it is there for); the game's side must then fail that
// program alone, and a good program right after must translate. Anything else stops the run here.
#include "render/qxShaderHelperProcess.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

qxShaderHelperProcess& Helper()
{
    // Seconds: a hanging program costs this much, a legitimate one a few milliseconds.
    static qxShaderHelperProcess helper(MORVANE_SHADER_HELPER, 5000);
    return helper;
}

std::vector<std::string> Split(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back().push_back(static_cast<char>(data[i]));
    }
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qxShaderStage stage = (data[0] & 1) != 0 ? qxShaderStage::Vertex : qxShaderStage::Pixel;
    const std::vector<std::string> parts = Split(data + 1, size - 1);
    const qxHLSLTranslator::Includer includer = [&parts](const std::string& name, std::string& content) {
        if (parts.size() < 2)
            return false;
        size_t pick = 0;
        for (const char c : name)
            pick += static_cast<unsigned char>(c);
        content = parts[1 + pick % (parts.size() - 1)];
        return true;
    };
    std::shared_ptr<const qxTranslatedShader> shader;
    std::string message;
    const auto outcome = Helper().Translate(stage, parts[0], {{"FUZZ", "1"}}, includer, shader, message);
    if (outcome == qxShaderHelperProcess::Outcome::Unavailable)
        __builtin_trap();
    if (outcome == qxShaderHelperProcess::Outcome::Translated && shader == nullptr)
        __builtin_trap();
    if (outcome == qxShaderHelperProcess::Outcome::Failed &&
        (message.find("the HLSL compiler crashed") != std::string::npos ||
         message.find("the HLSL compiler did not finish") != std::string::npos))
    {
        if (Helper().Translate(qxShaderStage::Pixel, "float4 main() : COLOR { return 1; }", {}, nullptr, shader,
                               message) != qxShaderHelperProcess::Outcome::Translated)
            __builtin_trap();
    }
    return 0;
}

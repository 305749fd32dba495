// qxHLSLPixelProgram: pixel programs compile for the card's target, lowered by the file's directive.
#include "qxHLSLPixelProgram.h"

#include "qxShaderCompiler.h"
#include "qxVideoDevice.h"

qxHLSLPixelProgram::qxHLSLPixelProgram(qxVideoDevice* device, const qxString& target,
                                       std::shared_ptr<const qxTranslatedShader> shader)
    : m_device(device), m_target(target), m_shader(std::move(shader))
{
}

qxHLSLPixelProgram* qxHLSLPixelProgram::Create(qxVideoDevice* device, const qxString& path,
                                               const std::vector<qxShaderDefine>& defines)
{
    const int32_t version = device != nullptr ? device->GetPixelShaderVersion() : 20;
    qxShaderCompiler compiler(path, qxShaderCompiler::PixelTargetFor(version));
    if (!compiler.HasSource())
        return nullptr;
    auto shader = compiler.Compile(qxShaderStage::Pixel, defines);
    return shader != nullptr ? new qxHLSLPixelProgram(device, compiler.GetTarget(), std::move(shader)) : nullptr;
}

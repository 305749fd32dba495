// qxHLSLVertexProgram: vertex programs always compile for vs_1_1, whatever the file's directive says.
#include "qxHLSLVertexProgram.h"

#include "qxShaderCompiler.h"

qxHLSLVertexProgram::qxHLSLVertexProgram(qxVideoDevice* device, const qxString& target,
                                         std::shared_ptr<const qxTranslatedShader> shader)
    : m_device(device), m_target(target), m_shader(std::move(shader))
{
}

qxHLSLVertexProgram* qxHLSLVertexProgram::Create(qxVideoDevice* device, const qxString& path,
                                                 const std::vector<qxShaderDefine>& defines)
{
    qxShaderCompiler compiler(path, u"vs_1_1");
    if (!compiler.HasSource())
        return nullptr;
    auto shader = compiler.Compile(qxShaderStage::Vertex, defines);
    return shader != nullptr ? new qxHLSLVertexProgram(device, u"vs_1_1", std::move(shader)) : nullptr;
}

// qxHLSLVertexProgram: vertex programs always compile for vs_1_1, whatever the file's directive says.
#include "render/qxHLSLVertexProgram.h"

#include "core/qxVideoDevice.h"
#include "render/qxShaderCompiler.h"
#include "render/qxVideoBackend.h"

// Compiles a vertex program from HLSL source and, when applied, uploads its constants and sets the
// vertex processing, fog and coordinate states it relies on. Create passes a successful
// translation to the constructor, which derives the constant list from it once, and Apply reuses
// that list on later calls. The constructor dereferences the shader, so a null one has to be
// stopped before it, as Create does.
qxHLSLVertexProgram::qxHLSLVertexProgram(qxVideoDevice* device, const qxString& target,
                                         std::shared_ptr<const qxTranslatedShader> shader)
    : m_device(device), m_target(target), m_shader(std::move(shader)), m_constants(RegisterProgramConstants(*m_shader))
{
}

void qxHLSLVertexProgram::Apply(qxShaderParams* params, qxBindingCache& cache)
{
    qxVideoBackend* const backend = BackendOf(m_device);
    if (backend != nullptr)
    {
        const bool hardware = (m_device->GetCaps() & qxCapsHardwareVertexShaders) != 0;
        backend->SetSoftwareVertexProcessing(!hardware);
        if (!hardware)
            backend->MoveBoundBuffersToSystemMemory();
    }
    // The upload runs with or without a backend; the null check comes after it, so without a
    // backend only the device states are skipped.
    UploadProgramConstants(m_constants, params, cache, backend, true);
    if (backend == nullptr)
        return;
    // HLSL programs fog themselves; stage i reads coordinate set i.
    backend->SetRenderState(28, 0);
    for (int32_t stage = 0; stage < 8; ++stage)
        backend->SetTextureStageState(stage, 11, static_cast<uint32_t>(stage));
}

qxHLSLVertexProgram* qxHLSLVertexProgram::Create(qxVideoDevice* device, const qxString& path,
                                                 const std::vector<qxShaderDefine>& defines,
                                                 qxShaderTranslator& translator, const ResourceFactory& shaders)
{
    qxShaderCompiler compiler(shaders, path, u"vs_1_1");
    if (!compiler.HasSource())
        return nullptr;
    auto shader = compiler.Compile(translator, qxShaderStage::Vertex, defines);
    // The caller owns the new object. A failed compile arrives here as a null shader.
    return shader != nullptr ? new qxHLSLVertexProgram(device, u"vs_1_1", std::move(shader)) : nullptr;
}

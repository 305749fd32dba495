// qxHLSLVertexProgram: a vertex program translated from an HLSL file, with its constant table.
#pragma once

#include "render/qxHLSLTranslator.h"
#include "render/qxProgramConstants.h"
#include "render/qxShaderProgram.h"

#include <memory>

// Keeps a translated vertex shader together with the constant list that feeds it. Objects come
// from Create, as the constructor is private; Apply then works from the constants and GetGLSL
// hands out the shader, neither of which changes afterwards.
class ResourceFactory;
class qxShaderTranslator;
class qxVideoDevice;

class qxHLSLVertexProgram : public qxVertexProgram
{
  public:
    // Null when the file cannot be read or does not compile (logged).
    static qxHLSLVertexProgram* Create(qxVideoDevice* device, const qxString& path,
                                       const std::vector<qxShaderDefine>& defines, qxShaderTranslator& translator,
                                       const ResourceFactory& shaders);

    void Apply(qxShaderParams* params, qxBindingCache& cache) override;
    // The texture transforms are ignored and the same object is returned each time, so the linked
    // program table, which is keyed by address, finds its entry again.
    std::shared_ptr<const qxTranslatedShader> GetGLSL(const int32_t*) override { return m_shader; }

    qxVideoDevice* GetDevice() const { return m_device; }
    const std::vector<qxProgramConstant>& GetConstants() const { return m_constants; }
    const qxString& GetTarget() const { return m_target; }
    const qxTranslatedShader& GetShader() const { return *m_shader; }

  private:
    qxHLSLVertexProgram(qxVideoDevice* device, const qxString& target,
                        std::shared_ptr<const qxTranslatedShader> shader);

    qxVideoDevice* m_device;
    qxString m_target;
    // Has to stay declared before m_constants: members are initialised in declaration order, and
    // the constructor reads this pointer to build the constants.
    std::shared_ptr<const qxTranslatedShader> m_shader;
    std::vector<qxProgramConstant> m_constants;
};

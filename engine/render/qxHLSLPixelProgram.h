// qxHLSLPixelProgram: a pixel program translated from an HLSL file, with its constant table.
#pragma once

#include "render/qxHLSLTranslator.h"
#include "render/qxProgramConstants.h"
#include "render/qxShaderProgram.h"

#include <memory>

// Declares a pixel program that holds its translated shader, constant table and compile target
// together. Create is the way in, as the constructor is private, and it builds an object only from
// a shader that compiled.
class ResourceFactory;
class qxShaderTranslator;
class qxVideoDevice;

class qxHLSLPixelProgram : public qxPixelProgram
{
  public:
    // Null when the file cannot be read or does not compile (logged).
    static qxHLSLPixelProgram* Create(qxVideoDevice* device, const qxString& path,
                                      const std::vector<qxShaderDefine>& defines, qxShaderTranslator& translator,
                                      const ResourceFactory& shaders);

    void Apply(qxShaderParams* params, qxBindingCache& cache) override;
    void PreloadTextures(qxShaderParams* params, qxBindingCache& cache) override;
    // The argument is ignored: each caller shares the one translated shader.
    std::shared_ptr<const qxTranslatedShader> GetGLSL(uint32_t) override { return m_shader; }

    qxVideoDevice* GetDevice() const { return m_device; }
    const std::vector<qxProgramConstant>& GetConstants() const { return m_constants; }
    const qxString& GetTarget() const { return m_target; }
    const qxTranslatedShader& GetShader() const { return *m_shader; }

  private:
    qxHLSLPixelProgram(qxVideoDevice* device, const qxString& target, std::shared_ptr<const qxTranslatedShader> shader);

    // A plain pointer that this class does not delete; it may be null, as Create accepts no
    // device.
    qxVideoDevice* m_device;
    qxString m_target;
    // Must stay declared before m_constants, which the constructor builds from it; members are
    // initialised in declaration order.
    std::shared_ptr<const qxTranslatedShader> m_shader;
    std::vector<qxProgramConstant> m_constants;
};

// qxDefaultProgramFactory: chooses the program kind by the path.
#include "render/qxDefaultProgramFactory.h"

#include "render/qxHLSLPixelProgram.h"
#include "render/qxHLSLVertexProgram.h"
#include "render/qxLightingProgram.h"
#include "render/qxTextureStageProgram.h"

#include <memory>

// Picks the program class from the end of the path and hands HLSL work to one translator, fixed
// for the factory's lifetime. A translator passed in is held by reference and must outlive the
// factory; a null pointer binds the reference to the member m_inProcess instead.
qxDefaultProgramFactory::qxDefaultProgramFactory(qxShaderTranslator* translator)
    : m_translator(translator != nullptr ? *translator : m_inProcess)
{
}

qxVertexProgram* qxDefaultProgramFactory::CreateVertexProgram(qxVideoDevice* device, const qxString& path,
                                                              const std::vector<qxShaderDefine>& defines,
                                                              const ResourceFactory& shaders)
{
    // A fixed-function description is loaded from the path alone; the defines and the shader
    // source play no part.
    if (path.EndsWith(u"QXLS"))
        return qxLightingProgram::Load(device, path);
    return qxHLSLVertexProgram::Create(device, path, defines, m_translator, shaders);
}

qxPixelProgram* qxDefaultProgramFactory::CreatePixelProgram(qxVideoDevice* device, const qxString& path,
                                                            const std::vector<qxShaderDefine>& defines,
                                                            const ResourceFactory& shaders)
{
    if (!path.EndsWith(u"QXLS"))
        return qxHLSLPixelProgram::Create(device, path, defines, m_translator, shaders);
    // The smart pointer deletes a program that fails IsValid; release hands a good one to the
    // caller.
    std::unique_ptr<qxTextureStageProgram> program(qxTextureStageProgram::Load(device, path));
    return program->IsValid() ? program.release() : nullptr;
}

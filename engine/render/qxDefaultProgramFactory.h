// qxDefaultProgramFactory: the program kinds of the data: a resolved path ending in "QXLS" (exact case, as
// search folders upper-case it) is a fixed-function description, anything else an HLSL file.
#pragma once

#include "render/qxProgramCache.h"
#include "render/qxShaderTranslator.h"

class qxDefaultProgramFactory : public qxProgramFactory
{
  public:
    // HLSL files are translated through `translator` (the program hands in the one with its shader helper);
    // without one, through a translator of the factory's own that works in this process.
    explicit qxDefaultProgramFactory(qxShaderTranslator* translator = nullptr);

    qxVertexProgram* CreateVertexProgram(qxVideoDevice* device, const qxString& path,
                                         const std::vector<qxShaderDefine>& defines,
                                         const ResourceFactory& shaders) override;
    // A texture-stage description the card cannot run is discarded.
    qxPixelProgram* CreatePixelProgram(qxVideoDevice* device, const qxString& path,
                                       const std::vector<qxShaderDefine>& defines,
                                       const ResourceFactory& shaders) override;

  private:
    qxShaderTranslator m_inProcess;
    qxShaderTranslator& m_translator;
};

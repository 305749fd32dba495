// qxDefaultProgramFactory: the program kinds of the data: a resolved path ending in "QXLS" (exact case, as
// search folders upper-case it) is a fixed-function description, anything else an HLSL file.
#pragma once

#include "qxProgramCache.h"

class qxDefaultProgramFactory : public qxProgramFactory
{
  public:
    qxVertexProgram* CreateVertexProgram(qxVideoDevice* device, const qxString& path,
                                         const std::vector<qxShaderDefine>& defines) override;
    // A texture-stage description the card cannot run is discarded.
    qxPixelProgram* CreatePixelProgram(qxVideoDevice* device, const qxString& path,
                                       const std::vector<qxShaderDefine>& defines) override;
};

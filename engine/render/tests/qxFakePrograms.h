// A program factory for tests, handed to a program cache: it builds every program it is asked for (no compiler, no
// device), except files whose name contains "Broken", and counts what it built.
#pragma once

#include "render/qxHLSLTranslator.h"
#include "render/qxProgramCache.h"

class qxFakeVertexProgram : public qxVertexProgram
{
  public:
    std::shared_ptr<const qxTranslatedShader> GetGLSL(const int32_t*) override { return nullptr; }
};

class qxFakePixelProgram : public qxPixelProgram
{
  public:
    std::shared_ptr<const qxTranslatedShader> GetGLSL(uint32_t) override { return nullptr; }
};

class qxFakeProgramFactory : public qxProgramFactory
{
  public:
    qxVertexProgram* CreateVertexProgram(qxVideoDevice*, const qxString& path, const std::vector<qxShaderDefine>&,
                                         const ResourceFactory&) override
    {
        ++created;
        return path.Find(u"Broken") < path.Length() ? nullptr : new qxFakeVertexProgram();
    }
    qxPixelProgram* CreatePixelProgram(qxVideoDevice*, const qxString& path, const std::vector<qxShaderDefine>&,
                                       const ResourceFactory&) override
    {
        ++created;
        return path.Find(u"Broken") < path.Length() ? nullptr : new qxFakePixelProgram();
    }

    int32_t created = 0;
};

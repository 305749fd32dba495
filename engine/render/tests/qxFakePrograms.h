// A program factory for tests: it builds every program it is asked for (no compiler, no device), except
// files whose name contains "Broken", and counts what it built.
#pragma once

#include "qxProgramCache.h"

class qxFakeProgramFactory : public qxProgramFactory
{
  public:
    qxFakeProgramFactory() { SetProgramFactory(this); }
    ~qxFakeProgramFactory() override
    {
        SetProgramFactory(nullptr);
        ForgetFailedPrograms();
    }

    qxVertexProgram* CreateVertexProgram(qxVideoDevice*, const qxString& path,
                                         const std::vector<qxShaderDefine>&) override
    {
        ++created;
        return path.Find(u"Broken") < path.Length() ? nullptr : new qxVertexProgram();
    }
    qxPixelProgram* CreatePixelProgram(qxVideoDevice*, const qxString& path,
                                       const std::vector<qxShaderDefine>&) override
    {
        ++created;
        return path.Find(u"Broken") < path.Length() ? nullptr : new qxPixelProgram();
    }

    int32_t created = 0;
};

// The program caches: one list of vertex programs and one of pixel programs, keyed by resolved path and
// the ordered macro list. A program stays in its cache exactly while some fragment holds it. Creation goes
// through a factory, so material loading can be tested without a compiler or a device.
#pragma once

#include "qxShaderProgram.h"

#include <vector>

class qxVideoDevice;

class qxProgramFactory
{
  public:
    virtual ~qxProgramFactory() = default;
    // A new program for the path and macros, or null when it cannot be built (already logged).
    virtual qxVertexProgram* CreateVertexProgram(qxVideoDevice* device, const qxString& path,
                                                 const std::vector<qxShaderDefine>& defines) = 0;
    virtual qxPixelProgram* CreatePixelProgram(qxVideoDevice* device, const qxString& path,
                                               const std::vector<qxShaderDefine>& defines) = 0;
};

// The factory the caches create with; null restores the built-in one (HLSL files and .QXLS descriptions).
void SetProgramFactory(qxProgramFactory* factory);
qxProgramFactory* GetProgramFactory();

// The cached program of that key with one more reference, else a new one; null when building fails.
// Failures are cached too (for the key), so a broken file is compiled once per run, not once per fragment.
qxVertexProgram* AcquireVertexProgram(qxVideoDevice* device, const qxString& path,
                                      const std::vector<qxShaderDefine>& defines);
qxPixelProgram* AcquirePixelProgram(qxVideoDevice* device, const qxString& path,
                                    const std::vector<qxShaderDefine>& defines);
// One reference less; at 0 the program leaves its cache and is deleted.
void ReleaseVertexProgram(qxVertexProgram* program);
void ReleasePixelProgram(qxPixelProgram* program);

int32_t GetCachedVertexProgramCount();
int32_t GetCachedPixelProgramCount();
// Forgets the remembered failures (a test, or data that changed on disk).
void ForgetFailedPrograms();

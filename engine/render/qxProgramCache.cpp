// The program caches. Failures are remembered too: otherwise every fragment naming a broken file would
// compile it again, which only costs load time and repeats the same log lines.
#include "qxProgramCache.h"

#include "qxDefaultProgramFactory.h"

#include <algorithm>

namespace
{

struct FailedKey
{
    qxString path;
    std::vector<qxShaderDefine> defines;
};

qxDefaultProgramFactory g_defaultFactory;
qxProgramFactory* g_factory = &g_defaultFactory;
std::vector<qxVertexProgram*> g_vertexPrograms;
std::vector<qxPixelProgram*> g_pixelPrograms;
std::vector<FailedKey> g_failedVertex;
std::vector<FailedKey> g_failedPixel;

bool HasFailed(const std::vector<FailedKey>& failed, const qxString& path, const std::vector<qxShaderDefine>& defines)
{
    return std::any_of(failed.begin(), failed.end(),
                       [&](const FailedKey& key) { return key.path == path && key.defines == defines; });
}

template <typename Program, typename Create>
Program* Acquire(std::vector<Program*>& cache, std::vector<FailedKey>& failed, const qxString& path,
                 const std::vector<qxShaderDefine>& defines, Create create)
{
    for (Program* const program : cache)
    {
        if (program->name == path && program->defines == defines)
        {
            ++program->references;
            return program;
        }
    }
    if (HasFailed(failed, path, defines))
        return nullptr;
    Program* const program = create();
    if (program == nullptr)
    {
        failed.push_back({path, defines});
        return nullptr;
    }
    program->name = path;
    program->defines = defines;
    program->references = 1;
    cache.push_back(program);
    return program;
}

template <typename Program> void Release(std::vector<Program*>& cache, Program* program)
{
    if (program == nullptr || --program->references > 0)
        return;
    cache.erase(std::remove(cache.begin(), cache.end(), program), cache.end());
    delete program;
}

} // namespace

void SetProgramFactory(qxProgramFactory* factory)
{
    g_factory = factory != nullptr ? factory : &g_defaultFactory;
}

qxProgramFactory* GetProgramFactory()
{
    return g_factory;
}

qxVertexProgram* AcquireVertexProgram(qxVideoDevice* device, const qxString& path,
                                      const std::vector<qxShaderDefine>& defines)
{
    return Acquire(g_vertexPrograms, g_failedVertex, path, defines,
                   [&]() -> qxVertexProgram* { return g_factory->CreateVertexProgram(device, path, defines); });
}

qxPixelProgram* AcquirePixelProgram(qxVideoDevice* device, const qxString& path,
                                    const std::vector<qxShaderDefine>& defines)
{
    return Acquire(g_pixelPrograms, g_failedPixel, path, defines,
                   [&]() -> qxPixelProgram* { return g_factory->CreatePixelProgram(device, path, defines); });
}

void ReleaseVertexProgram(qxVertexProgram* program)
{
    Release(g_vertexPrograms, program);
}

void ReleasePixelProgram(qxPixelProgram* program)
{
    Release(g_pixelPrograms, program);
}

int32_t GetCachedVertexProgramCount()
{
    return static_cast<int32_t>(g_vertexPrograms.size());
}

int32_t GetCachedPixelProgramCount()
{
    return static_cast<int32_t>(g_pixelPrograms.size());
}

void ForgetFailedPrograms()
{
    g_failedVertex.clear();
    g_failedPixel.clear();
}

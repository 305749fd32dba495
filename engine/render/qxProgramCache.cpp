// The program caches. Failures are remembered too: otherwise every fragment naming a broken file would
// compile it again, which only costs load time and repeats the same log lines.
#include "render/qxProgramCache.h"

#include "render/qxDefaultProgramFactory.h"

#include <algorithm>

// Shares built shader programs between callers through two reference-counted lists, one for each
// kind of shader. The public acquire and release methods are thin: they pick the list and the
// factory call, and the templates Acquire and Release do the work. A request is looked for among
// the live programs, then among the remembered failures, and only then handed to the factory. Each
// successful acquire needs one release through the same kind's method, because the last release
// destroys the program.
qxProgramCache::qxProgramCache(qxProgramFactory* factory) : m_builtIn(std::make_unique<qxDefaultProgramFactory>())
{
    SetFactory(factory);
}

qxProgramCache::~qxProgramCache() = default;

void qxProgramCache::SetFactory(qxProgramFactory* factory)
{
    // Programs made by the earlier factory stay cached and keep being handed out; only later
    // creations use the new one.
    m_factory = factory != nullptr ? factory : m_builtIn.get();
}

template <typename Program, typename Create>
Program* qxProgramCache::Acquire(std::vector<std::unique_ptr<Program>>& cache, std::vector<FailedKey>& failed,
                                 const qxString& path, const std::vector<qxShaderDefine>& defines, Create create)
{
    for (const std::unique_ptr<Program>& program : cache)
    {
        if (program->name == path && program->defines == defines)
        {
            ++program->references;
            return program.get();
        }
    }
    // Only ForgetFailures empties this list, so a key that failed stays null even after
    // SetFactory.
    const bool hasFailed = std::any_of(
        failed.begin(), failed.end(), [&](const FailedKey& key) { return key.path == path && key.defines == defines; });
    if (hasFailed)
        return nullptr;
    Program* const program = create();
    if (program == nullptr)
    {
        failed.push_back({path, defines});
        return nullptr;
    }
    // The key and count are set here, overwriting whatever the factory left in them, since the
    // search above relies on them.
    program->name = path;
    program->defines = defines;
    program->references = 1;
    cache.emplace_back(program);
    return program;
}

template <typename Program> void qxProgramCache::Release(std::vector<std::unique_ptr<Program>>& cache, Program* program)
{
    // With two holders the first release leaves 1 and stops here; the second reaches 0 and goes
    // on.
    if (program == nullptr || --program->references > 0)
        return;
    // Erasing the owning pointer deletes the program, so the caller's pointer dangles from here
    // on.
    std::erase_if(cache, [program](const std::unique_ptr<Program>& cached) { return cached.get() == program; });
}

qxVertexProgram* qxProgramCache::AcquireVertexProgram(qxVideoDevice* device, const qxString& path,
                                                      const std::vector<qxShaderDefine>& defines)
{
    // The lambda runs inside Acquire and only on a miss, so capturing by reference is enough.
    return Acquire(m_vertexPrograms, m_failedVertex, path, defines, [&]() -> qxVertexProgram* {
        return m_factory->CreateVertexProgram(device, path, defines, *m_shaders);
    });
}

qxPixelProgram* qxProgramCache::AcquirePixelProgram(qxVideoDevice* device, const qxString& path,
                                                    const std::vector<qxShaderDefine>& defines)
{
    return Acquire(m_pixelPrograms, m_failedPixel, path, defines, [&]() -> qxPixelProgram* {
        return m_factory->CreatePixelProgram(device, path, defines, *m_shaders);
    });
}

void qxProgramCache::ReleaseVertexProgram(qxVertexProgram* program)
{
    Release(m_vertexPrograms, program);
}

void qxProgramCache::ReleasePixelProgram(qxPixelProgram* program)
{
    Release(m_pixelPrograms, program);
}

void qxProgramCache::ForgetFailures()
{
    m_failedVertex.clear();
    m_failedPixel.clear();
}

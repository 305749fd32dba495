// The program caches: one list of vertex programs and one of pixel programs, keyed by resolved path and
// the ordered macro list. A program stays in its cache exactly while some fragment holds it. Creation goes
// through a factory, so material loading can be tested without a compiler or a device. Each video device's
// shader library holds one cache, so nothing of it outlives the device.
#pragma once

#include "core/ResourceFactory.h"
#include "render/qxShaderProgram.h"

#include <memory>
#include <vector>

class qxDefaultProgramFactory;
class qxVideoDevice;

class qxProgramFactory
{
  public:
    virtual ~qxProgramFactory() = default;
    // A new program for the path and macros, or null when it cannot be built (already logged).
    // Includes are looked for in `shaders`.
    virtual qxVertexProgram* CreateVertexProgram(qxVideoDevice* device, const qxString& path,
                                                 const std::vector<qxShaderDefine>& defines,
                                                 const ResourceFactory& shaders) = 0;
    virtual qxPixelProgram* CreatePixelProgram(qxVideoDevice* device, const qxString& path,
                                               const std::vector<qxShaderDefine>& defines,
                                               const ResourceFactory& shaders) = 0;
};

class qxProgramCache
{
  public:
    // Creates through `factory` (which must outlive the cache); null uses the built-in one (HLSL files and
    // .QXLS descriptions, translated in this process).
    explicit qxProgramCache(qxProgramFactory* factory = nullptr);
    ~qxProgramCache();

    qxProgramCache(const qxProgramCache&) = delete;
    qxProgramCache& operator=(const qxProgramCache&) = delete;

    // The factory later programs are created with; null restores the built-in one.
    void SetFactory(qxProgramFactory* factory);
    qxProgramFactory* GetFactory() const { return m_factory; }

    // The folders material files name their programs in, and programs their includes: the shader factory of
    // the device that owns the cache, else (a cache made alone) folders of the cache's own. Null gives back
    // the cache's own; the factory handed must outlive its use by the cache.
    ResourceFactory& GetShaderFolders() const { return *m_shaders; }
    void SetShaderFolders(ResourceFactory* shaders) { m_shaders = shaders != nullptr ? shaders : &m_ownShaders; }

    // The cached program of that key with one more reference, else a new one; null when building fails.
    // Failures are cached too (for the key), so a broken file is compiled once per run, not once per fragment.
    qxVertexProgram* AcquireVertexProgram(qxVideoDevice* device, const qxString& path,
                                          const std::vector<qxShaderDefine>& defines);
    qxPixelProgram* AcquirePixelProgram(qxVideoDevice* device, const qxString& path,
                                        const std::vector<qxShaderDefine>& defines);
    // One reference less; at 0 the program leaves its cache and is deleted.
    void ReleaseVertexProgram(qxVertexProgram* program);
    void ReleasePixelProgram(qxPixelProgram* program);

    int32_t GetVertexProgramCount() const { return static_cast<int32_t>(m_vertexPrograms.size()); }
    int32_t GetPixelProgramCount() const { return static_cast<int32_t>(m_pixelPrograms.size()); }
    // Forgets the remembered failures (a test, or data that changed on disk).
    void ForgetFailures();

  private:
    struct FailedKey
    {
        qxString path;
        std::vector<qxShaderDefine> defines;
    };

    template <typename Program, typename Create>
    static Program* Acquire(std::vector<std::unique_ptr<Program>>& cache, std::vector<FailedKey>& failed,
                            const qxString& path, const std::vector<qxShaderDefine>& defines, Create create);
    template <typename Program> static void Release(std::vector<std::unique_ptr<Program>>& cache, Program* program);

    ResourceFactory m_ownShaders{u"ShaderFactory", u"Shader"};
    ResourceFactory* m_shaders = &m_ownShaders;
    std::unique_ptr<qxDefaultProgramFactory> m_builtIn;
    qxProgramFactory* m_factory;
    // Every definition gives its programs back before the library holding this cache goes; what is still
    // listed then belongs to nobody else.
    std::vector<std::unique_ptr<qxVertexProgram>> m_vertexPrograms;
    std::vector<std::unique_ptr<qxPixelProgram>> m_pixelPrograms;
    std::vector<FailedKey> m_failedVertex;
    std::vector<FailedKey> m_failedPixel;
};

// qxShaderTranslator: the cache's lock is not held while a program translates, so a slow program on one thread
// does not stop another thread's cache hits.
#include "render/qxShaderTranslator.h"

#include "base/qxLog.h"
#include "render/qxShaderHelperProcess.h"

// Answers a request from the in-memory cache, then from the helper process, and in this process
// when there is no helper or it cannot run. A result is stored only when it is not null, so a
// failed program is tried again on the next request. One mutex guards both the cache and the flag
// that limits the fallback warning to a single line.
qxShaderTranslator::qxShaderTranslator() = default;

qxShaderTranslator::qxShaderTranslator(std::unique_ptr<qxShaderHelperProcess> helper) : m_helper(std::move(helper))
{
}

qxShaderTranslator::~qxShaderTranslator() = default;

std::shared_ptr<const qxTranslatedShader> qxShaderTranslator::Translate(qxShaderStage stage, const std::string& source,
                                                                        const qxHLSLTranslator::Defines& defines,
                                                                        const qxHLSLTranslator::Includer& includer,
                                                                        std::string& error)
{
    error.clear();
    // The includer is not part of the key: after an included file changes, the same source and
    // defines still get the stored result until ClearCache.
    Key key{stage, source, defines};
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_cache.find(key);
        if (found != m_cache.end())
            return found->second;
    }
    std::shared_ptr<const qxTranslatedShader> shader;
    bool inProcess = m_helper == nullptr;
    // Only Unavailable leads to the fallback. After another outcome the helper's shader and error
    // stand, and a null shader is returned as a failure.
    if (!inProcess && m_helper->Translate(stage, source, defines, includer, shader, error) ==
                          qxShaderHelperProcess::Outcome::Unavailable)
    {
        inProcess = true;
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!m_toldUnavailable)
            LogWarning("qxShaderTranslator: %s; HLSL programs are translated in the game's own process, where a "
                       "compiler crash ends the game",
                       qxString(error.c_str()));
        m_toldUnavailable = true;
    }
    if (inProcess)
        shader = qxHLSLTranslator::TranslateUncached(stage, source, defines, includer, error);
    if (shader != nullptr)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Two threads can miss on the same key and both translate; emplace keeps the first result,
        // and the second caller still gets its own.
        m_cache.emplace(std::move(key), shader);
    }
    return shader;
}

int32_t qxShaderTranslator::GetCacheSize() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int32_t>(m_cache.size());
}

void qxShaderTranslator::ClearCache()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Shaders already handed out live on through their callers' shared pointers.
    m_cache.clear();
}

// qxShaderTranslator: HLSL translation as material loading asks for it. Results are kept in memory by (stage,
// source, defines), so a program is translated once per run however many materials use it; failures are not
// kept. A miss goes to the shader helper process when there is one (a compiler crash then fails that program
// only), else is translated in this process.
#pragma once

#include "render/qxHLSLTranslator.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

class qxShaderHelperProcess;

class qxShaderTranslator
{
  public:
    // Without a helper (tools and tests) programs are translated in this process; so they are when the helper
    // cannot run, after one log line that says why.
    qxShaderTranslator();
    explicit qxShaderTranslator(std::unique_ptr<qxShaderHelperProcess> helper);
    ~qxShaderTranslator();
    qxShaderTranslator(const qxShaderTranslator&) = delete;
    qxShaderTranslator& operator=(const qxShaderTranslator&) = delete;

    // Null with the compiler's message in `error` when the source does not translate. Safe on any thread.
    std::shared_ptr<const qxTranslatedShader> Translate(qxShaderStage stage, const std::string& source,
                                                        const qxHLSLTranslator::Defines& defines,
                                                        const qxHLSLTranslator::Includer& includer, std::string& error);

    int32_t GetCacheSize() const;
    void ClearCache();

  private:
    struct Key
    {
        qxShaderStage stage;
        std::string source;
        qxHLSLTranslator::Defines defines;

        bool operator<(const Key& other) const
        {
            return std::tie(stage, source, defines) < std::tie(other.stage, other.source, other.defines);
        }
    };

    std::unique_ptr<qxShaderHelperProcess> m_helper;
    mutable std::mutex m_lock;
    std::map<Key, std::shared_ptr<const qxTranslatedShader>> m_cache;
    bool m_toldUnavailable = false;
};

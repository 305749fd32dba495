// qxShaderLibrary: what the materials on one video device share: the loaded material definitions (one per
// resolved path, kept while some instance holds it), the detail level they choose techniques for, the
// program cache their fragments compile into and the device programs linked from pairs of them. The device owns it, so
// a device made after another starts with nothing of the first one's materials.
#pragma once

#include "render/qxLinkedPrograms.h"
#include "render/qxProgramCache.h"
#include "render/qxShaderDefinition.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxVideoDevice;

class qxShaderLibrary
{
  public:
    // Programs are created through `factory` (which must outlive the library); null uses the built-in one.
    explicit qxShaderLibrary(qxProgramFactory* factory = nullptr);
    ~qxShaderLibrary();

    qxShaderLibrary(const qxShaderLibrary&) = delete;
    qxShaderLibrary& operator=(const qxShaderLibrary&) = delete;

    // The definition of that resolved path with one more holder, loaded (for the current detail level) the
    // first time.
    qxShaderDefinition* AcquireDefinition(qxVideoDevice* device, const qxString& path);
    // One holder less; the last one unloads the definition and gives its programs back.
    void ReleaseDefinition(qxShaderDefinition* definition);
    int32_t GetLoadedDefinitionCount() const { return static_cast<int32_t>(m_definitions.size()); }

    // Clears every loaded definition's validated flags, so that instances choose again at their next pass.
    void SetDetailLevel(int32_t level);
    int32_t GetDetailLevel() const { return m_detailLevel; }

    qxProgramCache& GetPrograms() { return m_programs; }
    qxLinkedPrograms& GetLinkedPrograms() { return m_linked; }

  private:
    // Declared first: the definitions give their programs back to it as they go.
    qxProgramCache m_programs;
    std::vector<std::unique_ptr<qxShaderDefinition>> m_definitions;
    int32_t m_detailLevel = 0;
    qxLinkedPrograms m_linked;
};

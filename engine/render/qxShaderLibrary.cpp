// qxShaderLibrary: shared material definitions, their detail level and their programs.
#include "render/qxShaderLibrary.h"

#include <algorithm>

// Shares one loaded definition per path among its holders by counting references. Acquiring
// searches the list by name, loads on a miss and adds a holder; releasing takes one away and
// destroys the definition at zero, so each acquire needs exactly one release. Definitions sit
// behind unique_ptr, so the pointers handed out survive growth of the list.
qxShaderLibrary::qxShaderLibrary(qxProgramFactory* factory) : m_programs(factory)
{
}

qxShaderLibrary::~qxShaderLibrary() = default;

qxShaderDefinition* qxShaderLibrary::AcquireDefinition(qxVideoDevice* device, const qxString& path)
{
    qxShaderDefinition* definition = nullptr;
    for (const auto& loaded : m_definitions)
    {
        if (loaded->GetName() == path)
            definition = loaded.get();
    }
    if (definition == nullptr)
    {
        m_definitions.push_back(qxShaderDefinition::Load(m_programs, device, path));
        definition = m_definitions.back().get();
        definition->detailLevel = m_detailLevel;
    }
    ++definition->references;
    return definition;
}

void qxShaderLibrary::ReleaseDefinition(qxShaderDefinition* definition)
{
    // The null test must come first, since the decrement happens inside this condition.
    if (definition == nullptr || --definition->references > 0)
        return;
    // Erasing destroys the definition, so the caller's pointer dangles from here on.
    m_definitions.erase(std::remove_if(m_definitions.begin(), m_definitions.end(),
                                       [&](const auto& loaded) { return loaded.get() == definition; }),
                        m_definitions.end());
}

void qxShaderLibrary::SetDetailLevel(int32_t level)
{
    m_detailLevel = level;
    for (const auto& definition : m_definitions)
    {
        for (qxShaderStyle& style : definition->styles)
        {
            for (qxShaderTechnique& technique : style.techniques)
                technique.validated = false;
        }
        definition->detailLevel = level;
    }
}

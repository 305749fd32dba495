// The linked program table.
#include "render/qxLinkedPrograms.h"

#include "render/qxProgramLinker.h"
#include "render/qxShaderLibrary.h"
#include "render/qxVideoBackend.h"

// Links a vertex and a pixel side into one device program and remembers the result by the
// addresses of the two sides. Equal text in two different objects links twice, so callers get a
// hit only by passing the same objects again. The free functions reach the table through the
// backend's shader library.
uint32_t qxLinkedPrograms::Get(qxVideoBackend& backend, const std::shared_ptr<const qxTranslatedShader>& vertex,
                               const std::shared_ptr<const qxTranslatedShader>& pixel)
{
    if (vertex == nullptr || pixel == nullptr)
        return 0;
    const Key key{vertex.get(), pixel.get()};
    const auto found = m_table.find(key);
    if (found != m_table.end())
        return found->second.program;
    const qxLinkedSources sources = LinkProgramSources(*vertex, *pixel);
    const uint32_t program = backend.CreateProgram(sources.vertex.c_str(), sources.pixel.c_str());
    // A program of 0 is stored too; the lookup above tests for the entry, not its value.
    m_table.emplace(key, Entry{vertex, pixel, program});
    return program;
}

uint32_t GetLinkedProgram(qxVideoBackend& backend, const std::shared_ptr<const qxTranslatedShader>& vertex,
                          const std::shared_ptr<const qxTranslatedShader>& pixel)
{
    return backend.GetShaderLibrary().GetLinkedPrograms().Get(backend, vertex, pixel);
}

void ForgetLinkedPrograms(qxVideoBackend* backend)
{
    if (backend != nullptr)
        backend->GetShaderLibrary().GetLinkedPrograms().Clear();
}

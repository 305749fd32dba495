// The linked program table. The entries hold the two sides, so a side's address is never reused for
// another while its programs are listed.
#include "qxLinkedPrograms.h"

#include "qxProgramLinker.h"
#include "qxVideoBackend.h"

#include <map>
#include <tuple>

namespace
{

struct Entry
{
    std::shared_ptr<const qxTranslatedShader> vertex;
    std::shared_ptr<const qxTranslatedShader> pixel;
    uint32_t program = 0;
};

using Key = std::tuple<const qxVideoBackend*, const qxTranslatedShader*, const qxTranslatedShader*>;

std::map<Key, Entry>& Table()
{
    static std::map<Key, Entry> table;
    return table;
}

} // namespace

uint32_t GetLinkedProgram(qxVideoBackend& backend, const std::shared_ptr<const qxTranslatedShader>& vertex,
                          const std::shared_ptr<const qxTranslatedShader>& pixel)
{
    if (vertex == nullptr || pixel == nullptr)
        return 0;
    const Key key{&backend, vertex.get(), pixel.get()};
    const auto found = Table().find(key);
    if (found != Table().end())
        return found->second.program;
    const qxLinkedSources sources = LinkProgramSources(*vertex, *pixel);
    const uint32_t program = backend.CreateProgram(sources.vertex.c_str(), sources.pixel.c_str());
    Table().emplace(key, Entry{vertex, pixel, program});
    return program;
}

void ForgetLinkedPrograms(qxVideoBackend* backend)
{
    for (auto it = Table().begin(); it != Table().end();)
    {
        if (std::get<0>(it->first) == backend)
            it = Table().erase(it);
        else
            ++it;
    }
}

int32_t GetLinkedProgramCount()
{
    return static_cast<int32_t>(Table().size());
}

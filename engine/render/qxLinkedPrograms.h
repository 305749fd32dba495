// The device programs of vertex and pixel sides, linked once per pair and kept while the device's shader
// library lives. A pair that does not link is remembered as 0, so it fails validation without linking again
// every frame.
#pragma once

#include "render/qxHLSLTranslator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

class qxVideoBackend;

class qxLinkedPrograms
{
  public:
    // The program of the pair on the backend, linked the first time; 0 when a side is missing or it does not
    // link.
    uint32_t Get(qxVideoBackend& backend, const std::shared_ptr<const qxTranslatedShader>& vertex,
                 const std::shared_ptr<const qxTranslatedShader>& pixel);
    // Forgets every pair (their programs go with the device's context).
    void Clear() { m_table.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_table.size()); }

  private:
    // The entries hold the two sides, so a side's address is never reused for another while it is listed.
    struct Entry
    {
        std::shared_ptr<const qxTranslatedShader> vertex;
        std::shared_ptr<const qxTranslatedShader> pixel;
        uint32_t program = 0;
    };
    using Key = std::pair<const qxTranslatedShader*, const qxTranslatedShader*>;

    std::map<Key, Entry> m_table;
};

// The backend's table (in its shader library).
uint32_t GetLinkedProgram(qxVideoBackend& backend, const std::shared_ptr<const qxTranslatedShader>& vertex,
                          const std::shared_ptr<const qxTranslatedShader>& pixel);
// Drops the backend's programs from its table (before the device goes away).
void ForgetLinkedPrograms(qxVideoBackend* backend);

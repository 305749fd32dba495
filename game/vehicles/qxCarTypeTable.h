// The table of all car types: filled once per run from the files "Vehicles\*.QXC" in name order, kept until the
// program ends, and searched by name hash. Network peers name types to each other, so a name must find the
// same type on every machine that has the same files: the table is in file-name order, case ignored, and a search
// takes the first match.
//
// The program makes the one table and hands it to the game world root and the script services (tests make their
// own).
#pragma once

#include "vehicles/qxCarType.h"

#include "base/qxString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// 0 for an empty name; otherwise the engine's byte hash (start 0) of the upper-cased name's UTF-16LE units,
// so that names match without regard to case.
int32_t HashCarTypeName(const qxString& name);

class qxCarTypeTable
{
  public:
    explicit qxCarTypeTable(const qxCarTypeServices& services) : m_services(services) {}

    // Returns at once when the table holds types. Otherwise one type per file "Vehicles\*.QXC", in name
    // order without regard to case (names equal but for case in byte order), each loaded with the flag (see
    // qxCarType::Load). Refused types keep their places.
    void LoadCarTypes(bool dataOnly);

    // The index of the first type whose name hash is the hash. When none is: -1, or with randomIfMissing the
    // next draw of the generator modulo the count (an empty table still gives -1 and draws nothing).
    int32_t FindCarTypeByHash(int32_t hash, bool randomIfMissing,
                              const std::function<int32_t()>& random = DefaultRandom()) const;
    int32_t FindCarType(const qxString& name, bool randomIfMissing,
                        const std::function<int32_t()>& random = DefaultRandom()) const;

    int32_t GetCount() const { return static_cast<int32_t>(m_types.size()); }
    // Null outside 0 .. count - 1.
    qxCarType* GetType(int32_t index) const;

  private:
    // The engine's generator, shared with every other random choice of the main thread.
    static std::function<int32_t()> DefaultRandom();

    qxCarTypeServices m_services;
    std::vector<std::unique_ptr<qxCarType>> m_types;
};

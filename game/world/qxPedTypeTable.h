// qxPedTypeTable: the pedestrian types the city's globals keep between games. The types themselves are the
// pedestrians' (LoadPedTypes makes them); the table only lists and keeps them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class qxPedType;
class qxShaderParams;
class qxVideoDevice;

// The pedestrian types in listing order, and every type loaded since the table was made or cleared.
class qxPedTypeTable
{
  public:
    qxPedTypeTable();
    ~qxPedTypeTable();
    qxPedTypeTable(const qxPedTypeTable&) = delete;
    qxPedTypeTable& operator=(const qxPedTypeTable&) = delete;

    const std::vector<qxPedType*>& GetTypes() const { return m_listed; }
    int32_t GetCount() const { return static_cast<int32_t>(m_listed.size()); }
    bool IsEmpty() const { return m_listed.empty(); }
    std::vector<qxPedType*>::const_iterator begin() const { return m_listed.begin(); }
    std::vector<qxPedType*>::const_iterator end() const { return m_listed.end(); }

    // Frees every type: only when nothing holds one any more (a new game world's globals).
    void Clear();

  private:
    friend void LoadPedTypes(qxPedTypeTable&, qxVideoDevice*, qxShaderParams*);
    std::vector<qxPedType*> m_listed;
    // Shared pointers, whose deleters were made where a type is whole: the table lives with the city's
    // globals, below the floor that knows what a type holds.
    std::vector<std::shared_ptr<qxPedType>> m_loaded;
};

// qxMeshCache: the process-wide list of loaded meshes of one kind, found by exact (case-sensitive) key. A
// mesh joins when loaded and leaves when its last instance lets it go; the cache never owns it.
#pragma once
#include "base/qxString.h"
#include <algorithm>
#include <vector>

template <typename Mesh> class qxMeshCache
{
  public:
    Mesh* Find(const qxString& key) const
    {
        for (Mesh* mesh : m_meshes)
        {
            if (mesh->name == key)
                return mesh;
        }
        return nullptr;
    }
    void Add(Mesh* mesh) { m_meshes.push_back(mesh); }
    void Remove(const Mesh* mesh) { std::erase(m_meshes, mesh); }
    size_t Size() const { return m_meshes.size(); }

  private:
    std::vector<Mesh*> m_meshes;
};

// Loading or sharing a mesh by its cache key, and letting it go: what mesh instances and soft-skin instances
// do alike when they attach and when they are destroyed.
#pragma once
#include "qxFileSystem.h"
#include "qxMeshCache.h"
#include "qxString.h"
#include "qxVideoDevice.h"
#include <memory>

// An empty resolved name gives a new empty mesh outside the cache; otherwise the cached mesh of the key
// (resolved name and texture suffix), or
// the file loaded under the key and added (also when loading failed: the cache then holds the empty result).
// The caller holds one reference more.
template <typename Mesh>
Mesh* AcquireMesh(qxMeshCache<Mesh>& cache, qxVideoDevice* device, const qxString& resolved, const qxString& suffix)
{
    Mesh* mesh = nullptr;
    if (resolved.IsEmpty())
        mesh = new Mesh(device, qxString());
    else if ((mesh = cache.Find(resolved + suffix)) == nullptr)
    {
        mesh = new Mesh(device, resolved + suffix);
        const std::unique_ptr<qxStream> stream = OpenFile(resolved);
        mesh->Load(*stream, suffix);
        cache.Add(mesh);
    }
    ++mesh->refCount;
    return mesh;
}

// Drops one reference; the last one takes the mesh out of the cache and destroys it.
template <typename Mesh> void ReleaseMesh(qxMeshCache<Mesh>& cache, Mesh*& mesh)
{
    if (mesh != nullptr && --mesh->refCount <= 0)
    {
        cache.Remove(mesh);
        delete mesh;
    }
    mesh = nullptr;
}

// Loading or sharing a mesh by its cache key, and letting it go: what mesh instances and soft-skin instances
// do alike when they attach and when they are destroyed.
#pragma once
#include "qxFileSystem.h"
#include "qxMesh.h"
#include "qxMeshCache.h"
#include "qxMeshData.h"
#include "qxString.h"
#include "qxVideoDevice.h"
#include <memory>
#include <vector>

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

// What mesh instances and soft-skin instances hold of their shared mesh: the mesh, their own copies of its
// nodes (so an owner may hide or move a node of one instance) and helper points, and the box around all node
// boxes.
template <typename Mesh> class qxMeshAttachment
{
  public:
    qxMeshAttachment(const qxMeshAttachment&) = delete;
    qxMeshAttachment& operator=(const qxMeshAttachment&) = delete;

    Mesh* GetMesh() const { return m_mesh; }

    std::vector<qxMeshNode> nodes;
    std::vector<qxHelperPoint> helpers;
    qxBox box;

  protected:
    explicit qxMeshAttachment(qxVideoDevice* device) : m_device(device) {}
    ~qxMeshAttachment() { Release(); }

    // Lets the old mesh go, then loads or shares the one of the resolved name and suffix and copies its
    // nodes and helper points.
    void Bind(const qxString& resolved, const qxString& suffix)
    {
        Release();
        m_mesh = AcquireMesh(Mesh::cache, m_device, resolved, suffix);
        nodes = m_mesh->data.nodes;
        helpers = m_mesh->data.helpers;
        box = ComputeInstanceBox(nodes);
    }

    void Release()
    {
        ReleaseMesh(Mesh::cache, m_mesh);
        nodes.clear();
        helpers.clear();
    }

    qxVideoDevice* m_device;
    Mesh* m_mesh = nullptr;
};

// Loading or sharing a mesh by its cache key, and letting it go: what mesh instances and soft-skin instances
// do alike when they attach and when they are destroyed.
#pragma once
#include "base/qxFileSystem.h"
#include "base/qxString.h"
#include "base/qxUtil.h"
#include "core/qxVideoDevice.h"
#include "render/qxMesh.h"
#include "render/qxMeshCache.h"
#include "render/qxMeshData.h"
#include <memory>
#include <utility>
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
    if (const std::unique_ptr<Mesh> last = DropReference(std::exchange(mesh, nullptr), &Mesh::refCount))
        cache.Remove(last.get());
}

// The passes any batch of the group draws in for the style (batches without a shader draw in none).
inline uint32_t GroupPassMask(const qxMeshBase& mesh, const qxMeshGroupData& group, uint32_t style)
{
    uint32_t mask = 0;
    for (const qxMeshBatchData& batch : group.batches)
    {
        if (const qxShader* shader = mesh.GetShader(batch.material))
            mask |= shader->GetPassMask(style);
    }
    return mask;
}

// Draws every batch of the group whose shader draws in the pass: bind(bufferSet) binds the streams, index
// buffer and declaration; the owner becomes the shader's parent, so "World" and the owner's parameters are
// found through the chain.
template <typename Bind>
void DrawGroup(qxVideoDevice& device, const qxMeshBase& mesh, qxShaderParams& owner, const qxMeshGroupData& group,
               int32_t pass, uint32_t style, Bind bind)
{
    const uint32_t bit = 1u << (pass & 31);
    for (const qxMeshBatchData& batch : group.batches)
    {
        qxShader* const shader = mesh.GetShader(batch.material);
        if (shader == nullptr || (shader->GetPassMask(style) & bit) == 0)
            continue;
        bind(batch.bufferSet);
        shader->SetParent(&owner);
        device.SetShader(shader, pass, style);
        device.DrawIndexed(batch.indices, batch.vertices, 4);
    }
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

    // The node's group, or null when the index does not name one (owners may edit their node copies).
    const qxMeshGroupData* NodeGroup(const qxMeshNode& node) const
    {
        const std::vector<qxMeshGroupData>& groups = m_mesh->data.groups;
        return node.group >= 0 && node.group < static_cast<int32_t>(groups.size())
                   ? &groups[static_cast<size_t>(node.group)]
                   : nullptr;
    }

    // The passes the groups of all nodes, shown or hidden, draw in for the style.
    uint32_t NodesPassMask(uint32_t style) const
    {
        uint32_t mask = 0;
        for (const qxMeshNode& node : nodes)
        {
            if (const qxMeshGroupData* group = NodeGroup(node))
                mask |= GroupPassMask(*m_mesh, *group, style);
        }
        return mask;
    }

    // Draws the group of every shown node that draws in the pass: place(node) sets the node's world transform
    // on the owner first, bind(bufferSet) binds a batch's buffers.
    template <typename Bind, typename Place>
    void DrawNodes(qxShaderParams& owner, int32_t pass, uint32_t style, Bind bind, Place place)
    {
        const uint32_t bit = 1u << (pass & 31);
        for (const qxMeshNode& node : nodes)
        {
            const qxMeshGroupData* const group = NodeGroup(node);
            if (node.hidden != 0 || group == nullptr || (GroupPassMask(*m_mesh, *group, style) & bit) == 0)
                continue;
            place(node);
            DrawGroup(*m_device, *m_mesh, owner, *group, pass, style, bind);
        }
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

// Instances let go of the shaders they were the parent of before their parameter block goes.
inline void DetachShaders(const qxMeshBase* mesh, const qxShaderParams* owner)
{
    if (mesh == nullptr)
        return;
    for (const qxMeshMaterial& material : mesh->materials)
    {
        if (material.shader != nullptr && material.shader->GetParent() == owner)
            material.shader->SetParent(nullptr);
    }
}

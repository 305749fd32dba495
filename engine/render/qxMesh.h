// qxMesh: a rigid model loaded from a .QXM file and shared by every instance of its key (resolved name plus
// texture suffix): the file's contents, kept in memory for the collision mesh, and its vertex and index
// buffers on the video device.
#pragma once
#include "base/qxStream.h"
#include "core/qxIndexBuffer.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "core/qxVideoDevice.h"
#include "render/qxMeshCache.h"
#include "render/qxMeshData.h"
#include "render/qxShader.h"
#include <memory>
#include <vector>

struct qxMeshBuffers
{
    std::unique_ptr<qxVertexDeclaration> declaration;
    std::vector<std::unique_ptr<qxVertexBuffer>> streams;
    std::unique_ptr<qxIndexBuffer> indices;
};

// A material of a loaded mesh: its own shader instance, with the material's parameters added and set, and
// the texture handles taken for it. The shader goes before the textures and parameter data it points at.
struct qxMeshMaterial
{
    qxString name; // upper-cased
    std::vector<std::unique_ptr<qxTexture>> textures;
    std::unique_ptr<qxShader> shader; // null when the device gives none
};

// What rigid and soft-skinned meshes share: the reference count of the instances attached, the device, the
// cache key, the file's contents (kept for the collision mesh and the processor skinning) and the materials.
class qxMeshBase
{
  public:
    qxMeshBase(qxVideoDevice* device_, const qxString& key) : device(device_), name(key) {}

    // The shader of the material (null for -1 or a material without one).
    qxShader* GetShader(int32_t material) const;

    int32_t refCount = 0;
    qxVideoDevice* device;
    qxString name;
    qxMeshData data;
    std::vector<qxMeshMaterial> materials;

  protected:
    // One shader instance per material of the data: a texture parameter binds the suffix variant of its
    // texture (rigid meshes) or the stored name (soft skins), plus "ShininessTex" when the "_S" companion
    // exists; any other parameter points the shader at its bytes. Soft skins swap the skinning shaders.
    void LoadMaterials(const qxString& suffix, bool softSkin);
};

// The device buffers of one buffer set: its declaration, a vertex buffer per stream filled with the stream's
// bytes, and its index buffer.
qxMeshBuffers CreateMeshBuffers(qxVideoDevice& device, const qxMeshBufferData& set);

// An index buffer holding the indices (16-bit when the vertex count allows), or null when the device makes
// none.
std::unique_ptr<qxIndexBuffer> CreateFilledIndexBuffer(qxVideoDevice& device, const std::vector<int32_t>& indices,
                                                       int32_t vertexCount);

class qxMesh : public qxMeshBase
{
  public:
    using qxMeshBase::qxMeshBase;

    // Reads the file, fills the device buffers and makes the materials (with the texture suffix); false leaves
    // the mesh empty (the reader has said why).
    bool Load(qxStream& stream, const qxString& suffix);

    // Triangles of every batch of every node, positions placed by the node (neither hidden flags nor a world
    // matrix apply), equal positions merged. Triangles with an index outside their batch's vertex range are
    // left out.
    static void BuildCollisionMesh(const qxMeshData& data, const std::vector<qxMeshNode>& nodes,
                                   std::vector<qxVector3>& vertices, std::vector<int32_t>& indices);

    std::vector<qxMeshBuffers> bufferSets;

    static qxMeshCache<qxMesh> cache;
};

// The box that holds every node box (centre 0 and half extents -1e8 without nodes).
qxBox ComputeInstanceBox(const std::vector<qxMeshNode>& nodes);

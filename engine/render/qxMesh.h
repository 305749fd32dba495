// qxMesh: a rigid model loaded from a .QXM file and shared by every instance of its key (resolved name plus
// texture suffix): the file's contents, kept in memory for the collision mesh, and its vertex and index
// buffers on the video device.
#pragma once
#include "qxIndexBuffer.h"
#include "qxMeshCache.h"
#include "qxMeshData.h"
#include "qxStream.h"
#include "qxVertexBuffer.h"
#include "qxVertexDeclaration.h"
#include "qxVideoDevice.h"
#include <memory>
#include <vector>

struct qxMeshBuffers
{
    std::unique_ptr<qxVertexDeclaration> declaration;
    std::vector<std::unique_ptr<qxVertexBuffer>> streams;
    std::unique_ptr<qxIndexBuffer> indices;
};

// What rigid and soft-skinned meshes share: the reference count of the instances attached, the device, the
// cache key and the file's contents (kept for the collision mesh and the processor skinning).
class qxMeshBase
{
  public:
    qxMeshBase(qxVideoDevice* device_, const qxString& key) : device(device_), name(key) {}

    int32_t refCount = 0;
    qxVideoDevice* device;
    qxString name;
    qxMeshData data;
};

// An index buffer holding the indices (16-bit when the vertex count allows), or null when the device makes
// none.
std::unique_ptr<qxIndexBuffer> CreateFilledIndexBuffer(qxVideoDevice& device, const std::vector<int32_t>& indices,
                                                       int32_t vertexCount);

class qxMesh : public qxMeshBase
{
  public:
    using qxMeshBase::qxMeshBase;

    // Reads the file and fills the device buffers; false leaves the mesh empty (the reader has said why).
    bool Load(qxStream& stream);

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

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

class qxMesh
{
  public:
    qxMesh(qxVideoDevice* device, const qxString& key) : device(device), name(key) {}

    // Reads the file and fills the device buffers; false leaves the mesh empty (the reader has said why).
    bool Load(qxStream& stream);

    // Triangles of every batch of every node, positions placed by the node (neither hidden flags nor a world
    // matrix apply), equal positions merged. Triangles with an index outside their batch's vertex range are
    // left out.
    static void BuildCollisionMesh(const qxMeshData& data, const std::vector<qxMeshNode>& nodes,
                                   std::vector<qxVector3>& vertices, std::vector<int32_t>& indices);

    int32_t refCount = 0;
    qxVideoDevice* device;
    qxString name;
    qxMeshData data;
    std::vector<qxMeshBuffers> bufferSets;

    static qxMeshCache<qxMesh> cache;
};

// The box that holds every node box (centre 0 and half extents -1e8 without nodes).
qxBox ComputeInstanceBox(const std::vector<qxMeshNode>& nodes);

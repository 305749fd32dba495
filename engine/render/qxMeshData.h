// The contents of a .QXM file as the loaders read them, before anything goes to the video device: buffer
// sets (raw vertex streams, or bone-tagged source vertices for processor skinning), materials, groups of
// batches, nodes and helper points. Every index and range in here has been checked against its array.
#pragma once
#include "base/qxMath.h"
#include "base/qxString.h"
#include "core/qxVideoTypes.h"
#include <cstdint>
#include <vector>

// Helper points name places on a model. The second vector is read by each user as it needs it: a direction
// for weapons and lights, the far end of a span for others.
struct qxHelperPoint
{
    qxString name;
    qxVector3 position;
    qxVector3 second;
};

struct qxMaterialParam
{
    enum : int32_t
    {
        kTexture = 1
    };
    qxString name;
    int32_t type = 0;
    qxString textureFile;      // type 1
    std::vector<uint8_t> data; // any other type
};

struct qxMeshMaterialData
{
    qxString name;
    std::vector<qxMaterialParam> params;
};

struct qxMeshBatchData
{
    int32_t bufferSet = 0;
    int32_t material = -1; // -1: no material, never drawn
    qxRange vertices;
    qxRange indices;
};

struct qxMeshGroupData
{
    qxBox box; // local space; zero in files before version 4
    std::vector<qxMeshBatchData> batches;
};

struct qxMeshNode
{
    qxString name;
    qxVector3 position;
    qxQuaternion rotation;
    qxVector3 extra; // kept as read, never applied
    qxString secondName;
    int32_t classification = 0; // free for the owners of the model
    qxBox box;                  // the group's box placed by the node
    int32_t group = 0;
    uint8_t hidden = 0;
    uint8_t inheritsWorld = 1;
};

// One source vertex of a processor-skinned body: each vertex follows exactly one bone.
struct qxSkinVertex
{
    qxVector3 position;
    qxVector3 normal;
    int32_t bone = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(qxSkinVertex) == 36);

struct qxMeshStreamData
{
    bool dynamic = false;
    int32_t stride = 0;
    std::vector<uint8_t> bytes;        // stride x vertex count (mesh reading)
    std::vector<qxSkinVertex> skinned; // vertex count records (soft-skin reading)
};

struct qxMeshBufferData
{
    std::vector<qxVertexElement> elements; // empty in the soft-skin reading, which uses a fixed layout
    int32_t vertexCount = 0;
    std::vector<qxMeshStreamData> streams;
    std::vector<int32_t> indices;
};

struct qxMeshData
{
    std::vector<qxMeshBufferData> bufferSets;
    std::vector<qxMeshMaterialData> materials;
    std::vector<qxMeshGroupData> groups;
    std::vector<qxMeshNode> nodes;
    std::vector<qxHelperPoint> helpers;
};

// qxMeshReader: parses .QXM files into qxMeshData, in the mesh reading (vertex streams as stored) or the
// soft-skin reading (36-byte bone-tagged vertices, fixed layout). A file that fails any check gives empty
// data and one log line.
#pragma once
#include "base/qxStream.h"
#include "render/qxMeshData.h"

class qxCheckedReader;

class qxMeshReader
{
  public:
    enum class Mode
    {
        Mesh,
        SoftSkin
    };

    // The processor-skinning output buffer holds this many vertices; a stream may not be larger.
    static constexpr int32_t kMaxSkinVertices = 65536;

    // False with empty data when the file is missing, damaged or not a mesh.
    static bool Read(qxStream& stream, Mode mode, qxMeshData& out);
};

// The records that mesh files and the world file share: buffer sets and materials, read with every count,
// element and index checked. Each returns null, or the name of the part that did not hold together (the
// caller says which file it was).
const char* ReadMeshBufferSet(qxCheckedReader& in, bool softSkin, qxMeshBufferData& set);
const char* ReadMeshMaterial(qxCheckedReader& in, qxMeshMaterialData& material);
// One 8-byte vertex element as files store it (stream, offset, type, method, usage, usage index).
qxVertexElement ReadVertexElement(qxCheckedReader& in);
// Bytes of a vertex element type as the device numbers them (float1 .. float16x4); 0 for a type that is not
// one of them.
int32_t VertexElementSize(uint8_t type);

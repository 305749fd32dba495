// qxMeshReader: parses .QXM files into qxMeshData, in the mesh reading (vertex streams as stored) or the
// soft-skin reading (36-byte bone-tagged vertices, fixed layout). A file that fails any check gives empty
// data and one log line.
#pragma once
#include "qxMeshData.h"
#include "qxStream.h"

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

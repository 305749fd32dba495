// qxSoftSkinMesh: a character body read for processor skinning: the bone-tagged source vertices stay in
// memory and every draw transforms them into one streaming vertex buffer per stream. Shared per resolved file
// name through a cache of its own.
#pragma once
#include "base/qxStream.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "core/qxVideoDevice.h"
#include "render/qxMesh.h"
#include <memory>
#include <vector>

struct qxSkinStream
{
    qxSkinStream() = default;
    qxSkinStream(qxSkinStream&&) = default;
    qxSkinStream& operator=(qxSkinStream&&) = default;
    ~qxSkinStream();

    int32_t vertexCount = 0;
    std::unique_ptr<qxDynamicBuffer> output; // owns its vertex buffer
};

struct qxSkinBuffers
{
    std::unique_ptr<qxVertexDeclaration> declaration; // the fixed position, normal, texture layout
    std::vector<qxSkinStream> streams;
    std::unique_ptr<qxIndexBuffer> indices;
};

class qxSoftSkinMesh : public qxMeshBase
{
  public:
    // Vertices each streaming buffer holds.
    static constexpr int32_t kOutputVertices = 65536;

    using qxMeshBase::qxMeshBase;

    // The suffix is not used: soft skins have no texture variants.
    bool Load(qxStream& stream, const qxString& suffix);
    // Transforms every stream's vertices by their bones into its streaming buffer (appending while there is
    // room, else restarting with a discard lock) and sets the buffer's base vertex to where they went.
    void SkinStreams(const qxMatrix* matrices, int32_t count);

    std::vector<qxSkinBuffers> skinBuffers;

    static qxMeshCache<qxSoftSkinMesh> cache;
};

// The shader a soft-skinned material draws with: the processor-skinned stand-ins of the skinning shaders,
// any other name unchanged.
qxString SoftSkinShaderName(const qxString& materialName);

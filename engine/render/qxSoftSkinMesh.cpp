// Loading a body for processor skinning and skinning its streams.
#include "render/qxSoftSkinMesh.h"
#include "render/qxMesh.h"
#include "render/qxMeshReader.h"
#include "render/qxSoftSkinning.h"

// Turns mesh data read from a stream into device buffers, then refills those buffers with
// bone-transformed vertices. Load has to succeed first: it fills data and builds skinBuffers from
// it in the same order, so SkinStreams can pair source and output by set and stream index. The
// source vertices stay in data because each skinning pass starts from them again, not from its
// earlier result.
qxMeshCache<qxSoftSkinMesh> qxSoftSkinMesh::cache;

qxSkinStream::~qxSkinStream() = default;

bool qxSoftSkinMesh::Load(qxStream& stream, const qxString&)
{
    // A failed read returns before this call adds an entry to skinBuffers or creates a device
    // object.
    if (!qxMeshReader::Read(stream, qxMeshReader::Mode::SoftSkin, data))
        return false;
    LoadMaterials(qxString(), true);
    // Stream 0: float3 position, float3 normal, float2 texture coordinate 0.
    const std::vector<qxVertexElement> layout = {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 1, 0, 5, 0}};
    for (const qxMeshBufferData& set : data.bufferSets)
    {
        qxSkinBuffers& buffers = skinBuffers.emplace_back();
        buffers.declaration.reset(device->CreateVertexDeclaration(layout));
        for (size_t s = 0; s < set.streams.size(); ++s)
        {
            qxSkinStream& out = buffers.streams.emplace_back();
            out.vertexCount = set.vertexCount;
            out.output = device->NewDynamicVertexBuffer(sizeof(qxSkinnedVertex), kOutputVertices, true);
        }
        buffers.indices = CreateFilledIndexBuffer(*device, set.indices, set.vertexCount);
    }
    return true;
}

void qxSoftSkinMesh::SkinStreams(const qxMatrix* matrices, int32_t count)
{
    for (size_t b = 0; b < skinBuffers.size(); ++b)
    {
        for (size_t s = 0; s < skinBuffers[b].streams.size(); ++s)
        {
            qxSkinStream& stream = skinBuffers[b].streams[s];
            qxVertexBuffer* const buffer = stream.output != nullptr ? stream.output->vertices.get() : nullptr;
            // An empty stream is skipped before NextStreamRange, so it neither locks the buffer
            // nor moves the write position.
            if (buffer == nullptr || stream.vertexCount == 0)
                continue;
            uint32_t flags = 0;
            const qxRange range =
                NextStreamRange(stream.output->writePosition, stream.vertexCount, kOutputVertices, flags);
            auto* const target = static_cast<qxSkinnedVertex*>(buffer->Lock(range, flags));
            if (target == nullptr)
                continue;
            SkinVertices(data.bufferSets[b].streams[s].skinned.data(), stream.vertexCount, matrices, count, target);
            buffer->Unlock();
            // The index buffer is not rewritten, so the base vertex shifts its indices to where
            // this batch landed.
            buffer->SetBaseVertex(range.first);
        }
    }
}

qxString SoftSkinShaderName(const qxString& materialName)
{
    // Only the copy is upper-cased: matching ignores case, while an unmatched name returns with
    // its own casing.
    qxString upper = materialName;
    upper.ToUpper();
    if (upper == qxString("QXSKIN.QXS"))
        return u"qxSoftSkin.QXS";
    if (upper == qxString("QXSKIN_ALPHA.QXS"))
        return u"qxSoftSkin_Alpha.QXS";
    return materialName;
}

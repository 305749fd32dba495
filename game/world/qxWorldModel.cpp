// World objects and models: placement, detail classes and the falling-leaf copies of sub-meshes.
#include "world/qxWorldModel.h"

#include "base/qxRandom.h"
#include "core/qxVideoDevice.h"
#include "render/qxMeshData.h"
#include "world/qxWorldObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr int32_t kLeafStride = 40;
// Position, normal and first texture coordinate: what a leaf vertex takes from its source vertex.
constexpr int32_t kLeafCopiedBytes = 32;
constexpr int32_t kLeafUvOffset = 32;

// Declaration types and usages as the device numbers them.
constexpr uint8_t kFloat2 = 1;
constexpr uint8_t kFloat3 = 2;
constexpr uint8_t kPosition = 0;
constexpr uint8_t kNormal = 3;
constexpr uint8_t kTexCoord = 5;

} // namespace

void qxWorldObject::Place(const qxVector3& placePosition, const qxQuaternion& placeOrientation)
{
    position = placePosition;
    orientation = placeOrientation;
    const qxMatrix placement = GetPlacement();
    transform = placement.Transposed();
    if (model != nullptr)
        worldBox = TransformBox(model->box, placement);
}

void qxWorldObject::GetBoxAndTransform(qxBox& box, qxMatrix& placement, float& weight) const
{
    box = model != nullptr ? model->box : qxBox{};
    placement = GetPlacement();
    weight = 1.0f;
}

int32_t WorldDetailClass(const qxVector3& halfExtents)
{
    const float h = std::max({halfExtents.x, halfExtents.y, halfExtents.z});
    if (h > 300.0f)
        return 0;
    if (h > 200.0f)
        return 1;
    if (h > 100.0f)
        return 2;
    return 3;
}

bool IsLeafShaderName(const qxString& shaderFile)
{
    qxString name = shaderFile.SubstringFrom(shaderFile.FindCharReverse(u'\\') + 1);
    return name.ToUpper().StartsWith(u"QXDYNAMIC_LEAF");
}

bool PrepareLeafSubMesh(qxVideoDevice& device, qxWorldModel& model, qxWorldSubMesh& subMesh,
                        const qxMeshBufferData* source)
{
    const bool fromPool = subMesh.bufferSet < 0;
    if (!fromPool)
    {
        // Every index of the range must name a vertex of the sub-mesh's own range, and the set must hold
        // the vertices the copy reads.
        if (source == nullptr || source->streams.empty() ||
            static_cast<int64_t>(subMesh.firstIndex) + subMesh.indexCount >
                static_cast<int64_t>(source->indices.size()))
            return false;
        for (int32_t k = 0; k < subMesh.indexCount; ++k)
        {
            const int32_t offset = source->indices[static_cast<size_t>(subMesh.firstIndex + k)] - subMesh.firstVertex;
            if (offset < 0 || offset >= subMesh.vertexCount)
                return false;
        }
    }

    if (subMesh.shader != nullptr)
        subMesh.shader->AddParam(u"FallTimer", 0, true);
    const std::vector<qxVertexElement> elements = {{0, 0, kFloat3, 0, kPosition, 0},
                                                   {0, 12, kFloat3, 0, kNormal, 0},
                                                   {0, 24, kFloat2, 0, kTexCoord, 0},
                                                   {0, 32, kFloat2, 0, kTexCoord, 1}};
    subMesh.leafDeclaration.reset(device.CreateVertexDeclaration(elements));
    if (fromPool)
    {
        model.leafWithoutBuffer = 1;
        return true;
    }
    if (subMesh.indexCount <= 0)
        return true;

    const qxMeshStreamData& stream = source->streams.front();
    // A longer source vertex would overrun the 40-byte leaf vertex; a shorter one leaves the rest zero.
    const size_t copied = static_cast<size_t>(std::min(stream.stride, kLeafCopiedBytes));
    std::vector<uint8_t> vertices(static_cast<size_t>(subMesh.indexCount) * kLeafStride, 0);
    float uv[2] = {0.0f, 0.0f};
    for (int32_t k = 0; k < subMesh.indexCount; ++k)
    {
        const size_t vertex = static_cast<size_t>(source->indices[static_cast<size_t>(subMesh.firstIndex + k)]);
        uint8_t* const target = vertices.data() + static_cast<size_t>(k) * kLeafStride;
        std::memcpy(target, stream.bytes.data() + vertex * static_cast<size_t>(stream.stride), copied);
        // The three vertices of a triangle share one pair, so a leaf falls as one piece.
        if (k % 3 == 0)
        {
            uv[0] = RandomFloat(0.0f, 1.0f);
            uv[1] = RandomFloat(0.0f, 1.0f);
        }
        std::memcpy(target + kLeafUvOffset, uv, sizeof uv);
    }
    subMesh.leafBuffer.reset(device.CreateVertexBuffer(kLeafStride, subMesh.indexCount, false, true));
    if (subMesh.leafBuffer != nullptr)
    {
        if (void* const locked = subMesh.leafBuffer->Lock({0, subMesh.indexCount}, 0))
        {
            std::memcpy(locked, vertices.data(), vertices.size());
            subMesh.leafBuffer->Unlock();
        }
    }
    return true;
}

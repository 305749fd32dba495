// The records the world's objects share: qxWorldModel (a box and the sub-meshes it draws), qxWorldSubMesh
// (a range of a buffer set or of the dynamic pool, drawn with one material) and qxWorldMaterial (a shader
// with its parameters), as the world file's models and materials describe them.
#pragma once

#include "base/qxMath.h"
#include "base/qxString.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "render/qxShader.h"

#include <cstdint>
#include <memory>
#include <vector>

struct qxMeshBufferData;
class qxVideoDevice;

struct qxWorldSubMesh
{
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t material = -1;  // -1: none
    int32_t bufferSet = -1; // -1: the world renderer's dynamic pool
    qxShader* shader = nullptr;
    // Falling leaves only: their 40-byte vertex layout, and one vertex per index of the range with a random
    // second texture coordinate per triangle (none for pool leaves).
    std::unique_ptr<qxVertexDeclaration> leafDeclaration;
    std::unique_ptr<qxVertexBuffer> leafBuffer;
};

struct qxWorldModel
{
    std::vector<qxWorldSubMesh> subMeshes;
    qxBox box{};
    float radiusSq = 0.0f;
    int32_t flags = 0; // 1: pool vertices are drawn untransformed
    int32_t detailClass = 3;
    int32_t leafWithoutBuffer = 0; // a falling-leaf sub-mesh draws from the pool
};

// Largest half extent above 300: 0, above 200: 1, above 100: 2, else 3.
int32_t WorldDetailClass(const qxVector3& halfExtents);

// A shader name (after its last '\', upper-cased) beginning "QXDYNAMIC_LEAF" draws falling leaves.
bool IsLeafShaderName(const qxString& shaderFile);

// Makes the sub-mesh a falling-leaf mesh: "FallTimer" on its shader, the 40-byte declaration, and, when it
// has a buffer set, a copy of its indexed range as plain triangles read from the set's bytes as loaded.
// Without a buffer set only the model's flag is set. False when an index of the range lies outside the
// sub-mesh's vertex range (nothing is created then).
bool PrepareLeafSubMesh(qxVideoDevice& device, qxWorldModel& model, qxWorldSubMesh& subMesh,
                        const qxMeshBufferData* source);

struct qxWorldMaterial
{
    qxString shaderFile;
    std::vector<qxString> textureNames;
    std::vector<std::unique_ptr<qxTexture>> textures;
    // Values of the parameters that are not textures; the shader points at them.
    std::vector<std::vector<uint8_t>> values;
    // Last, so it goes before the textures and values it points at.
    std::unique_ptr<qxShader> shader;
};

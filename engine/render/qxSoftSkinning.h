// Processor skinning: each source vertex follows exactly one bone (no weights), into the 32-byte vertices
// that the soft-skin shaders read, and the placement of each batch of them in the streaming buffer.
#pragma once
#include "base/qxMath.h"
#include "core/qxVideoTypes.h"
#include "render/qxMeshData.h"
#include <cstdint>

struct qxSkinnedVertex
{
    qxVector3 position;
    qxVector3 normal;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(qxSkinnedVertex) == 32);

// Position as (p, 1) x M, normal by M's upper 3x3 (not renormalised), texture coordinates copied. Bone
// indices outside [0, matrixCount) use the nearest valid matrix; without matrices the vertices are copied.
void SkinVertices(const qxSkinVertex* source, int32_t count, const qxMatrix* matrices, int32_t matrixCount,
                  qxSkinnedVertex* out);

// Where the next n vertices go in a streaming buffer of capacity vertices whose write position is
// writePosition: appended with the no-overwrite flag while they fit, else from 0 with the discard flag.
// The write position moves past them. n must not exceed the capacity.
qxRange NextStreamRange(int32_t& writePosition, int32_t n, int32_t capacity, uint32_t& lockFlags);

// Rigid one-bone skinning on the processor.
#include "render/qxSoftSkinning.h"

// Poses vertices on the processor and picks where each batch lands in a streaming buffer. A caller
// asks NextStreamRange for the range and lock flag first, then passes the locked memory to
// SkinVertices.
void SkinVertices(const qxSkinVertex* source, int32_t count, const qxMatrix* matrices, int32_t matrixCount,
                  qxSkinnedVertex* out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const qxSkinVertex& in = source[i];
        qxSkinnedVertex& o = out[i];
        o.u = in.u;
        o.v = in.v;
        if (matrixCount <= 0)
        {
            o.position = in.position;
            o.normal = in.normal;
            continue;
        }
        const qxMatrix& m = matrices[Clamp(in.bone, 0, matrixCount - 1)];
        o.position = in.position.TransformPoint(m);
        const qxVector3& n = in.normal;
        o.normal = {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0],
                    n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
                    n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
    }
}

qxRange NextStreamRange(int32_t& writePosition, int32_t n, int32_t capacity, uint32_t& lockFlags)
{
    // The test is strict, so a batch that would end exactly at capacity restarts too: position
    // 65000 plus 536 vertices is 65536, which goes to 0 with the discard flag.
    if (writePosition + n < capacity)
        lockFlags = qxLockNoOverwrite;
    else
    {
        writePosition = 0;
        lockFlags = qxLockDiscard;
    }
    const qxRange range{writePosition, n};
    writePosition += n;
    return range;
}

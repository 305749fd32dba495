// What the effects' quad renderers share: the two coloured vertex layouts (four float channels where the
// device runs vertex programs, one packed colour otherwise), their declaration, and the static index buffer
// that turns every four vertices into two triangles (4q, 4q+1, 4q+2, 4q+1, 4q+3, 4q+2).
#pragma once

#include "base/qxColor.h"
#include "base/qxVector3.h"
#include "core/qxIndexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "core/qxVideoDevice.h"

#include <cstdint>
#include <vector>

struct qxFloatColourVertex
{
    qxVector3 position;
    float colour[4];
    float uv[2];

    void Set(const qxVector3& at, const qxColor& c, float u, float v)
    {
        position = at;
        colour[0] = c.r;
        colour[1] = c.g;
        colour[2] = c.b;
        colour[3] = c.a;
        uv[0] = u;
        uv[1] = v;
    }
};
static_assert(sizeof(qxFloatColourVertex) == 36);

struct qxPackedColourVertex
{
    qxVector3 position;
    uint32_t colour;
    float uv[2];

    void Set(const qxVector3& at, const qxColor& c, float u, float v)
    {
        position = at;
        colour = PackColor(c);
        uv[0] = u;
        uv[1] = v;
    }
};
static_assert(sizeof(qxPackedColourVertex) == 24);

// Device declaration numbers: types 1 two floats, 2 three floats, 3 four floats, 4 a packed colour; usages
// 0 position, 5 texture coordinate, 10 colour.
inline std::vector<qxVertexElement> ColouredQuadElements(bool floatColour)
{
    const uint16_t uvOffset = floatColour ? 28 : 16;
    return {
        {0, 0, 2, 0, 0, 0}, {0, 12, static_cast<uint8_t>(floatColour ? 3 : 4), 0, 10, 0}, {0, uvOffset, 1, 0, 5, 0}};
}

// A static 16-bit index buffer for that many quads, filled with the quad pattern; null without one.
inline qxIndexBuffer* CreateQuadIndices(qxVideoDevice& device, int32_t quads)
{
    qxIndexBuffer* const indices = device.CreateIndexBuffer(quads * 6, quads * 4, false, true);
    if (indices == nullptr || indices->Lock({0, quads * 6}, 0) == nullptr)
        return indices;
    static constexpr uint32_t kOrder[6] = {0, 1, 2, 1, 3, 2};
    for (int32_t q = 0; q < quads; ++q)
    {
        for (int32_t i = 0; i < 6; ++i)
        {
            uint32_t* const slot = indices->GetElement(q * 6 + i);
            if (slot != nullptr)
                *slot = static_cast<uint32_t>(q * 4) + kOrder[i];
        }
    }
    indices->Unlock();
    return indices;
}

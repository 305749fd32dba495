// Stand-in for the world renderer, until world rendering is built: the entity that will draw the city. It
// holds what the world file's loader gives it (the dynamic pool's declaration, vertices and 16-bit indices,
// and one draw list per world material) and owns the named objects' space; the calls the game frame and the
// render passes make draw nothing yet.
#pragma once

#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "core/qxVertexDeclaration.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class qxShader;
class qxWorldObject;
struct qxRenderPayload;

// A vertex of the dynamic pool, in model space.
struct qxPoolVertex
{
    qxVector3 position;
    qxVector3 normal;
    float uv[2] = {};
};
static_assert(sizeof(qxPoolVertex) == 32 && offsetof(qxPoolVertex, uv) == 24);

struct qxDrawEntry
{
    qxWorldObject* object = nullptr;
    int32_t subMesh = 0;
    float fade = 1.0f;
};

// One world material's shader and what is drawn with it this frame.
struct qxDrawList
{
    qxShader* shader = nullptr;
    std::vector<qxDrawEntry> entries;
};

class qxWorldRender : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxWorldRender)
    QX_DECLARE_MESSAGE_MAP(qxWorldRender, qxMessageReceiver)

  public:
    // Empties the per-material draw lists of the frame.
    void ClearFrameLists()
    {
        for (qxDrawList& list : drawLists)
            list.entries.clear();
    }
    // Fills the streamed buffers of the moving world geometry.
    void StreamDynamicGeometry() {}
    // Draws the lists that belong to the payload's pass.
    void DrawLists(const qxRenderPayload&) {}

    std::unique_ptr<qxVertexDeclaration> poolDeclaration;
    std::vector<qxPoolVertex> poolVertices;
    std::vector<uint16_t> poolIndices;
    std::vector<qxDrawList> drawLists;
};

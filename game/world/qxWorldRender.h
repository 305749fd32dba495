// qxWorldRender: draws the city's objects. Static geometry is drawn object by object from the buffer sets in
// video memory; the dynamic pool (geometry kept in the renderer's own memory) is transformed on the processor
// each frame into one streaming vertex buffer and one streaming index buffer and drawn with one call per
// material. The visibility grid decides what is drawn: each object that passes its qxVisTest puts its
// sub-meshes into the per-material draw lists, which are built once per material and reused frame after
// frame. The renderer also computes the world shader constants (fog, map extents, lights, shadow and
// dirt-map matrices, timer, camera position) per camera, owns the named objects' space (it decides which far
// collisions with it are skipped) and runs the update of the named objects that are loose.
#pragma once

#include "base/qxMath.h"
#include "base/qxVector3.h"
#include "core/qxDepthStencil.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTexture.h"
#include "core/qxTypedObject.h"
#include "core/qxVertexDeclaration.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class qxCamera;
class qxDynamicObject;
class qxOffsetRigidBody;
class qxShader;
class qxVideoDevice;
class qxWorld;
class qxWorldObject;
struct qxCollisionCullPayload;
struct qxDynamicBuffer;
struct qxRenderPayload;
struct qxStepPayload;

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

// One world material's shader, what is drawn with it this frame and where its dynamic geometry was streamed
// (relative to the lock's start, whose base vertex and index the renderer keeps).
struct qxDrawList
{
    qxShader* shader = nullptr;
    std::vector<qxDrawEntry> entries;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
};

// The world constants as set on the world's block (kept here: the block points at them).
struct qxWorldConstants
{
    float fogNear = 0.0f;
    float fogFar = 0.0f;
    float invFogRange = 0.0f;
    float minX = 0.0f;
    float minZ = 0.0f;
    float invExtentsX = 0.0f;
    float invExtentsZ = 0.0f;
    // float3 values take a whole register: each is padded to four floats.
    float lightDir[3][4] = {};
    float lightDiffuse[3][4] = {};
    float lightSpecular[3][4] = {};
    float lightAmbient[4] = {};
    float half[4] = {-0.5f, -0.5f, -0.5f, -0.5f};
    float camPos[4] = {};
    float rangeScale = 0.0f;
    qxMatrix shadowMatrix;
    qxMatrix shadowAdjustment;
    float fogRange = 0.0f;
    float fogColor[4] = {};
    qxMatrix dirtMapMatrix;
};

// The car lights' shadow map: one 512 x 512 colour target with its own depth surface, shared by every car light
// (they draw one after another), made by the first car light and kept for the renderer's life.
struct qxShadowMapTarget
{
    std::unique_ptr<qxTexture> colour;
    std::unique_ptr<qxDepthStencil> depth;
};

class qxWorldRender : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxWorldRender)
    QX_DECLARE_MESSAGE_MAP(qxWorldRender, qxMessageReceiver)

  public:
    static constexpr int32_t kStreamVertices = 65536;
    static constexpr int32_t kStreamIndices = 131072;
    static constexpr float kCollisionReachSq = 4000000.0f;
    static constexpr float kLeafDrawSeconds = 20.0f;

    qxWorldRender(qxWorld& world, qxVideoDevice& device);
    ~qxWorldRender() override;

    // Empties every current draw list and zeroes the count of transformed objects.
    void ClearFrameLists();
    // Fills the streaming buffers from the current draw lists, then submits the world geometry's decals that
    // are still alive (once a frame; stale ids leave the list).
    void StreamDynamicGeometry();
    // Computes the world constants for the camera and sets them on the world's block.
    void SetShaderConstants(const qxCamera& camera);
    // Draws the draw lists (the owner's when given, else the current ones) for one pass.
    void RenderLists(const qxRenderPayload& payload, std::vector<qxDrawList>* owner = nullptr);

    // Appends the object's sub-mesh to the current draw list of its material (a sub-mesh without a material
    // is skipped).
    void AddToLists(qxWorldObject& object, int32_t subMesh);

    // The per-material lists of the world; a car light makes its own current while it draws.
    std::vector<qxDrawList>& GetDrawLists() { return drawLists; }
    void SetCurrentLists(std::vector<qxDrawList>* lists) { m_current = lists != nullptr ? lists : &drawLists; }
    std::vector<qxDrawList>& GetCurrentLists() { return *m_current; }

    // The named objects that are loose (in the order they came loose) and the bodies they gave back.
    std::vector<qxDynamicObject*>& GetActiveObjects() { return m_active; }
    std::vector<std::unique_ptr<qxOffsetRigidBody>>& GetIdleBodies() { return m_idleBodies; }
    // How many chained knocks deep the current collision is.
    int32_t& GetRecollisionDepth() { return m_recollisionDepth; }
    // The debug texture search: upper-cased beginnings of texture names.
    std::vector<qxString>& GetTextureFilter() { return m_textureFilter; }

    qxWorld& GetWorld() { return m_world; }
    qxVideoDevice& GetDevice() { return m_device; }
    float GetTimer() const { return m_timer; }
    int32_t GetTransformedCount() const { return m_transformed; }
    const qxWorldConstants& GetConstants() const { return m_constants; }
    // The light range's reciprocal source and the two shadow matrices a car light leaves for the constants.
    void SetLightRange(float range) { m_lightRange = range; }
    void SetShadowMatrices(const qxMatrix& view, const qxMatrix& projection)
    {
        m_shadowView = view;
        m_shadowProjection = projection;
    }
    qxShadowMapTarget& GetShadowMap() { return m_shadowMap; }
    qxDynamicBuffer* GetStreamVertices() const { return m_vertices.get(); }
    qxDynamicBuffer* GetStreamIndices() const { return m_indices.get(); }
    // Where the last streamed lock began in the two buffers.
    int32_t GetStreamBaseVertex() const { return m_baseVertex; }
    int32_t GetStreamBaseIndex() const { return m_baseIndex; }

    std::unique_ptr<qxVertexDeclaration> poolDeclaration;
    std::vector<qxPoolVertex> poolVertices;
    std::vector<uint16_t> poolIndices;
    std::vector<qxDrawList> drawLists;

  private:
    void OnGameReset();
    void OnUpdate(const qxStepPayload& step, const qxMessageContext& context);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext& context);
    void UpdateActiveObjects(float step);
    void RegisterConstants();
    void DrawTextureSearch();

    qxWorld& m_world;
    qxVideoDevice& m_device;
    std::unique_ptr<qxDynamicBuffer> m_vertices;
    std::unique_ptr<qxDynamicBuffer> m_indices;
    std::vector<qxDrawList>* m_current = &drawLists;
    int32_t m_transformed = 0;
    int32_t m_baseVertex = 0;
    int32_t m_baseIndex = 0;
    float m_timer = 0.0f;
    float m_lightRange = 1000.0f;
    qxMatrix m_shadowView;
    qxMatrix m_shadowProjection;
    qxWorldConstants m_constants;
    qxShadowMapTarget m_shadowMap;
    std::vector<int32_t> m_constantIds;
    int32_t m_fallTimerId = -1;
    std::vector<qxDynamicObject*> m_active;
    std::vector<std::unique_ptr<qxOffsetRigidBody>> m_idleBodies;
    int32_t m_recollisionDepth = 0;
    std::vector<qxString> m_textureFilter;
};

// The world renderer: draw lists, the streamed dynamic pool, the world constants, far-collision culling, and
// the render-side answers of static world objects.
#include "world/qxWorldRender.h"

#include "base/qxLog.h"
#include "base/qxQuaternion.h"
#include "core/qxIndexBuffer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVideoDevice.h"
#include "effects/qxGameMessages.h"
#include "physics/qxOffsetRigidBody.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsObject.h"
#include "render/qxCamera.h"
#include "render/qxShader.h"
#include "world/qxDynamicObject.h"
#include "world/qxEnvironment.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorld.h"
#include "world/qxWorldHost.h"
#include "world/qxWorldModel.h"

#include <algorithm>
#include <cstring>

namespace
{

// Value kinds of the constants: float, float3, float4, matrix.
constexpr int32_t kFloat = 0;
constexpr int32_t kFloat3 = 1;
constexpr int32_t kFloat4 = 2;
constexpr int32_t kMatrix = 3;

// The constants in the order of their ids in m_constantIds.
enum : size_t
{
    // The order must match kConstantNames, because RegisterConstants stores the ids in table order
    // and SetShaderConstants looks them up by these values. The three entries of each light group
    // must also stay adjacent, since they are reached as kLightDir0 + i.
    kFogNear,
    kFogFar,
    kInvFogRange,
    kMinX,
    kMinZ,
    kInvExtentsX,
    kInvExtentsZ,
    kLightDir0,
    kLightDir1,
    kLightDir2,
    kLightDiffuse0,
    kLightDiffuse1,
    kLightDiffuse2,
    kLightSpecular0,
    kLightSpecular1,
    kLightSpecular2,
    kLightAmbient,
    kHalf,
    kTimer,
    kCamPos,
    kRangeScale,
    kShadowMatrix,
    kShadowAdjustment,
    kFogRange,
    kFogColor,
    kDirtMapMatrix,
    // Sizes the name table. An enumerator added without its table row would still compile and
    // leave a null name at the end.
    kConstantCount
};

struct ConstantName
{
    const char16_t* name;
    int32_t kind;
};

constexpr ConstantName kConstantNames[kConstantCount] = {
    {u"FogNear", kFloat},
    {u"FogFar", kFloat},
    {u"InvFogRange", kFloat},
    {u"MinX", kFloat},
    {u"MinZ", kFloat},
    {u"InvExtentsX", kFloat},
    {u"InvExtentsZ", kFloat},
    {u"LightDir", kFloat3},
    {u"LightDir[1]", kFloat3},
    {u"LightDir[2]", kFloat3},
    {u"LightDiffuse", kFloat3},
    {u"LightDiffuse[1]", kFloat4},
    {u"LightDiffuse[2]", kFloat4},
    {u"LightSpecular", kFloat4},
    {u"LightSpecular[1]", kFloat4},
    {u"LightSpecular[2]", kFloat4},
    {u"LightAmbient", kFloat4},
    {u"Half", kFloat4},
    {u"Timer", kFloat},
    {u"CamPos", kFloat3},
    {u"RangeScale", kFloat},
    {u"ShadowMatrix", kMatrix},
    {u"ShadowAdjustment", kMatrix},
    {u"FogRange", kFloat},
    {u"FogColor", kFloat4},
    {u"DirtMapMatrix", kFloat4},
};

// The shadow texture's lookup: clip space to texture space (with the half-texel of a 512 map folded in).
constexpr qxMatrix kShadowTexture(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.5009765625f, 0.5009765625f, 1.0f, 1.0f);
// 1000 world units become one unit of the dirt map.
constexpr float kDirtScale = 0.001f;
constexpr qxMatrix kIdentity;

// Alpha is scaled along with the colour channels.
void Store(float (&out)[4], const qxColor& colour, float scale)
{
    out[0] = colour.r * scale;
    out[1] = colour.g * scale;
    out[2] = colour.b * scale;
    out[3] = colour.a * scale;
}

// A true result also proves the shader non-null, which RenderLists relies on before it
// dereferences it.
bool PassesMask(qxShader* shader, const qxRenderPayload& payload)
{
    return shader != nullptr &&
           (shader->GetPassMask(static_cast<uint32_t>(payload.styleId)) & static_cast<uint32_t>(payload.passMask)) != 0;
}

} // namespace

qxWorldRender::qxWorldRender(qxWorld& world, qxVideoDevice& device) : m_world(world), m_device(device)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    // Both pool buffers are created once at full stream size; each frame then locks only the part
    // it needs.
    m_vertices = device.NewDynamicVertexBuffer(static_cast<int32_t>(sizeof(qxPoolVertex)), kStreamVertices, true);
    m_indices = device.NewDynamicIndexBuffer(kStreamIndices, kStreamVertices, true);
}

qxWorldRender::~qxWorldRender() = default;

void qxWorldRender::ClearFrameLists()
{
    // Only the entries go. The index and vertex ranges stay, because StreamDynamicGeometry may
    // fall back on them when a frame is too large.
    for (qxDrawList& list : *m_current)
        list.entries.clear();
    m_transformed = 0;
}

// The entry stores the object's address, so the object must stay where it is until the lists are
// cleared. Its model must not be null, which JoinDrawLists checks beforehand.
void qxWorldRender::AddToLists(qxWorldObject& object, int32_t subMesh)
{
    const qxWorldSubMesh& sub = object.model->subMeshes[static_cast<size_t>(subMesh)];
    // The material index is also the list index, so a sub-mesh without a material (-1) is never
    // drawn.
    if (sub.material < 0 || static_cast<size_t>(sub.material) >= m_current->size())
        return;
    (*m_current)[static_cast<size_t>(sub.material)].entries.push_back({&object, subMesh, 1.0f});
}

// Gathers the frame's pool sub-meshes into the shared dynamic buffers in world space, so that
// RenderLists can draw each list with one call. It counts first, then locks exactly that much,
// then copies. It has to run after the visible objects have joined the lists and before those
// lists are drawn.
void qxWorldRender::StreamDynamicGeometry()
{
    std::vector<qxDrawList>& lists = *m_current;
    // Summed in 64 bits, so a very large total cannot wrap round and slip under the limits below.
    int64_t indexTotal = 0;
    int64_t vertexTotal = 0;
    for (const qxDrawList& list : lists)
    {
        for (const qxDrawEntry& entry : list.entries)
        {
            const qxWorldSubMesh& sub = entry.object->model->subMeshes[static_cast<size_t>(entry.subMesh)];
            if (sub.bufferSet == -1)
            {
                indexTotal += sub.indexCount;
                vertexTotal += sub.vertexCount;
            }
        }
    }
    const auto zeroRanges = [&lists] {
        for (qxDrawList& list : lists)
            list.firstIndex = list.indexCount = list.firstVertex = list.vertexCount = 0;
    };
    if (indexTotal == 0)
    {
        // Without this, the ranges of an earlier frame would be drawn again although no pool
        // geometry is in view.
        zeroRanges();
        return;
    }
    // Too much for one frame: the lists keep the ranges of the last frame that fitted.
    if (indexTotal > kStreamIndices || vertexTotal > kStreamVertices)
        return;
    if (m_vertices == nullptr || m_vertices->vertices == nullptr || m_indices == nullptr ||
        m_indices->indices == nullptr)
    {
        zeroRanges();
        return;
    }
    auto* const vertexOut = static_cast<qxPoolVertex*>(m_vertices->Lock(static_cast<int32_t>(vertexTotal)));
    const bool indicesLocked = m_indices->Lock(static_cast<int32_t>(indexTotal)) != nullptr;
    if (vertexOut == nullptr || !indicesLocked)
    {
        // One of the two locks may have succeeded, and it must be released before giving up.
        if (vertexOut != nullptr)
            m_vertices->vertices->Unlock();
        if (indicesLocked)
            m_indices->indices->Unlock();
        zeroRanges();
        return;
    }
    qxIndexBuffer& indexOut = *m_indices->indices;
    int32_t vertexCursor = 0;
    int32_t indexCursor = 0;
    for (qxDrawList& list : lists)
    {
        // Each list starts where the previous one ended. If the first holds sub-meshes of 24
        // vertices and 36 indices and of 8 and 12, its counts are 32 and 48, and the second list
        // starts at vertex 32 and index 48.
        list.firstVertex = vertexCursor;
        list.firstIndex = indexCursor;
        for (auto entry = list.entries.rbegin(); entry != list.entries.rend(); ++entry)
        {
            qxWorldObject& object = *entry->object;
            const qxWorldSubMesh& sub = object.model->subMeshes[static_cast<size_t>(entry->subMesh)];
            if (sub.bufferSet != -1)
                continue;
            // Counts sub-meshes, not vertices, and includes those copied without a transform.
            ++m_transformed;
            const qxPoolVertex* const source = poolVertices.data() + sub.firstVertex;
            qxPoolVertex* const target = vertexOut + vertexCursor;
            if (object.model->flags == 1)
                std::memcpy(target, source, sizeof(qxPoolVertex) * static_cast<size_t>(sub.vertexCount));
            else
            {
                // The transform field is stored transposed for the shader; transposing it again
                // gives back the row-vector placement that TransformPoint needs.
                const qxMatrix placement = object.transform.Transposed();
                qxMatrix rotation = placement;
                // Normals must turn with the object but not move with it, so the translation row
                // is cleared for them.
                rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
                for (int32_t v = 0; v < sub.vertexCount; ++v)
                {
                    target[v].position = source[v].position.TransformPoint(placement);
                    target[v].normal = source[v].normal.TransformPoint(rotation);
                    target[v].uv[0] = source[v].uv[0];
                    target[v].uv[1] = source[v].uv[1];
                }
            }
            for (int32_t k = 0; k < sub.indexCount; ++k)
            {
                // Pool indices count from the start of the whole pool and are rebased to where the
                // vertices were just written. With firstVertex 100, the cursor at 40 and a pool
                // index of 103, the slot gets 40 - 100 + 103 = 43.
                uint32_t* const slot = indexOut.GetElement(indexCursor + k);
                if (slot != nullptr)
                    *slot = static_cast<uint32_t>(vertexCursor - sub.firstVertex +
                                                  poolIndices[static_cast<size_t>(sub.firstIndex + k)]);
            }
            // Advanced only after the indices are written, since they are computed from the
            // sub-mesh's starting cursor.
            vertexCursor += sub.vertexCount;
            indexCursor += sub.indexCount;
        }
        // A list whose entries all use buffer sets ends with zero counts here, and the pool loop
        // of RenderLists skips it.
        list.vertexCount = vertexCursor - list.firstVertex;
        list.indexCount = indexCursor - list.firstIndex;
    }
    m_vertices->vertices->Unlock();
    indexOut.Unlock();
    // Ranges count from the lock's start: the draws go from there.
    m_baseVertex = m_vertices->writePosition;
    m_baseIndex = m_indices->writePosition;
    m_vertices->vertices->SetBaseVertex(m_baseVertex);
    indexOut.SetBaseIndex(m_baseIndex);
    // The write positions move on only after the bases were taken from them; the other way round,
    // the draws would start behind this frame's data.
    m_vertices->writePosition += vertexCursor;
    m_indices->writePosition += indexCursor;
    // The world geometry's decals are submitted once a frame by its culling (qxWorld::PrepareRender), which
    // also drops the stale ones.
}

void qxWorldRender::RegisterConstants()
{
    // The ids are registered on the first call only; a filled vector marks it as done.
    if (!m_constantIds.empty())
        return;
    for (const ConstantName& constant : kConstantNames)
        m_constantIds.push_back(m_world.AddParam(constant.name, constant.kind, true));
    // The first element's name with its index names the same parameter.
    m_world.AddParam(u"LightDir[0]", kFloat3, true);
    // These ids are not kept, because the values are written through the ids of the plain names.
    m_world.AddParam(u"LightDiffuse[0]", kFloat3, true);
}

// Works out every constant in m_constants and then writes them all to the world's parameter block.
// Without an environment the light and fog colours keep their previous values, while the ambient
// light falls back to black with alpha 1.
void qxWorldRender::SetShaderConstants(const qxCamera& camera)
{
    RegisterConstants();
    qxWorldConstants& c = m_constants;
    const float far = camera.GetFar();
    // Fog distances are squared: a far plane of 1000 gives 562500 and 1000000, and invFogRange is
    // 1 / 437500. The far distance must not be zero.
    c.fogNear = (0.75f * far) * (0.75f * far);
    c.fogFar = far * far;
    c.invFogRange = 1.0f / (c.fogFar - c.fogNear);
    const qxBox& bounds = m_world.GetBounds();
    c.minX = bounds.centre.x - bounds.halfExtents.x;
    c.minZ = bounds.centre.z - bounds.halfExtents.z;
    // The inverse extents are negative: a half extent of 500 gives -1 / 1000. The world box needs
    // a width and a depth above zero for this division.
    c.invExtentsX = -1.0f / (2.0f * bounds.halfExtents.x);
    c.invExtentsZ = -1.0f / (2.0f * bounds.halfExtents.z);

    std::memset(c.lightAmbient, 0, sizeof c.lightAmbient);
    // The lights' alpha is added on top of this 1, just as their colours are added to the zeros.
    c.lightAmbient[3] = 1.0f;
    const qxEnvironment* const environment = m_world.GetEnvironment();
    if (environment != nullptr)
    {
        for (size_t i = 0; i < 3; ++i)
        {
            const qxEnvLight& light = environment->dynamicLights[i];
            // Negating the vector part gives the conjugate, which is the inverse for a unit
            // quaternion. The direction is thus the +z axis turned by the inverse of the light's
            // rotation.
            const qxQuaternion inverse(-light.vector.x, -light.vector.y, -light.vector.z, light.vector.w);
            const qxVector3 direction = qxVector3{0.0f, 0.0f, 1.0f}.TransformPoint(qxMatrix(inverse, {}));
            c.lightDir[i][0] = direction.x;
            c.lightDir[i][1] = direction.y;
            c.lightDir[i][2] = direction.z;
            c.lightDir[i][3] = 0.0f;
            // Capped above only: 1.5 becomes 1, while 0.4 stays as it is.
            const float intensity = std::min(light.intensity, 1.0f);
            Store(c.lightDiffuse[i], light.diffuse, intensity);
            Store(c.lightSpecular[i], light.specular, intensity);
            // Ambient light is the sum over the three lights and is not clamped: three reds of 0.5
            // at full intensity give 1.5.
            c.lightAmbient[0] += light.ambient.r * intensity;
            c.lightAmbient[1] += light.ambient.g * intensity;
            c.lightAmbient[2] += light.ambient.b * intensity;
            c.lightAmbient[3] += light.ambient.a * intensity;
        }
        // The environment's fog range is a fraction of the far distance: 0.5 with a far plane of
        // 1000 gives 1 / 500 = 0.002.
        c.fogRange = 1.0f / (environment->fog.range * far);
        Store(c.fogColor, environment->fog.colour, environment->fog.intensity);
    }
    c.camPos[0] = camera.frustum.position.x;
    c.camPos[1] = camera.frustum.position.y;
    c.camPos[2] = camera.frustum.position.z;
    c.rangeScale = 1.0f / m_lightRange;
    const qxMatrix shadow = m_shadowView * m_shadowProjection;
    c.shadowMatrix = shadow.Transposed();
    // The texture step comes after view and projection, as row vectors multiply from the left.
    // Clip x from -1 to 1 lands on 0 to 1, shifted by 0.5 / 512, y is flipped, and the resulting z
    // is simply w.
    c.shadowAdjustment = (shadow * kShadowTexture).Transposed();
    qxMatrix dirt;
    qxWorldHost* const host = m_world.GetLinks().host;
    // The dirt map follows the host's view camera, which need not be the camera passed in. Without
    // one, only the scale below is applied to the default matrix.
    if (host != nullptr && host->GetViewCamera() != nullptr)
    {
        const qxCamera& view = *host->GetViewCamera();
        dirt = qxMatrix(view.orientation, view.frustum.position).InverseRigid();
    }
    qxMatrix scale;
    scale.Scale({kDirtScale, kDirtScale, kDirtScale});
    // View space first, then the scale, so the camera's offset shrinks along with the point.
    c.dirtMapMatrix = (dirt * scale).Transposed();

    const std::vector<int32_t>& id = m_constantIds;
    qxWorld& block = m_world;
    block.SetFloat(id[kFogNear], c.fogNear);
    block.SetFloat(id[kFogFar], c.fogFar);
    block.SetFloat(id[kInvFogRange], c.invFogRange);
    block.SetFloat(id[kMinX], c.minX);
    block.SetFloat(id[kMinZ], c.minZ);
    block.SetFloat(id[kInvExtentsX], c.invExtentsX);
    block.SetFloat(id[kInvExtentsZ], c.invExtentsZ);
    for (size_t i = 0; i < 3; ++i)
    {
        // The light arrays hold four floats each, so 16 bytes are passed even for names registered
        // as float3.
        block.SetParam(id[kLightDir0 + i], c.lightDir[i], 16);
        block.SetParam(id[kLightDiffuse0 + i], c.lightDiffuse[i], 16);
        block.SetParam(id[kLightSpecular0 + i], c.lightSpecular[i], 16);
    }
    block.SetParam(id[kLightAmbient], c.lightAmbient, 16);
    block.SetParam(id[kHalf], c.half, 16);
    // The timer is the sum of the update steps, so it stands still while no updates arrive.
    block.SetFloat(id[kTimer], m_timer);
    block.SetParam(id[kCamPos], c.camPos, 16);
    block.SetFloat(id[kRangeScale], c.rangeScale);
    block.SetMatrix(id[kShadowMatrix], &c.shadowMatrix);
    block.SetMatrix(id[kShadowAdjustment], &c.shadowAdjustment);
    block.SetFloat(id[kFogRange], c.fogRange);
    block.SetParam(id[kFogColor], c.fogColor, 16);
    block.SetMatrix(id[kDirtMapMatrix], &c.dirtMapMatrix);
}

// Draws a set of lists, the caller's own or else the current ones, in two rounds. The pool
// geometry goes first, with one call per list from the streamed ranges; then each buffer-set
// sub-mesh gets its own call with its object's transform.
void qxWorldRender::RenderLists(const qxRenderPayload& payload, std::vector<qxDrawList>* owner)
{
    std::vector<qxDrawList>& lists = owner != nullptr ? *owner : *m_current;
    const int32_t worldId = m_world.GetWorldParamId();
    m_device.SetStreamSource(0, m_vertices != nullptr ? m_vertices->vertices.get() : nullptr);
    m_device.SetIndices(m_indices != nullptr ? m_indices->indices.get() : nullptr);
    m_device.SetVertexDeclaration(poolDeclaration.get());
    // Streamed vertices are already in world space, so this round must not apply an object
    // transform left in the parameter.
    m_world.SetMatrix(worldId, &kIdentity);
    m_device.SetCamera(payload.camera);
    for (qxDrawList& list : lists)
    {
        if (list.indexCount == 0 || !PassesMask(list.shader, payload))
            continue;
        m_device.SetShader(list.shader, payload.pass, static_cast<uint32_t>(payload.styleId));
        m_device.DrawIndexed({list.firstIndex, list.indexCount}, {list.firstVertex, list.vertexCount}, qxTriangleList);
    }

    const std::vector<qxMeshBuffers>& sets = m_world.GetBufferSets();
    for (qxDrawList& list : lists)
    {
        // The mask test also rules out a null shader, so it must come before the reference below.
        if (list.entries.empty() || !PassesMask(list.shader, payload))
            continue;
        qxShader& shader = *list.shader;
        for (const qxDrawEntry& entry : list.entries)
        {
            qxWorldObject& object = *entry.object;
            const qxWorldSubMesh& sub = object.model->subMeshes[static_cast<size_t>(entry.subMesh)];
            // Pool sub-meshes were already drawn by the loop above.
            if (sub.bufferSet == -1)
                continue;
            m_device.SetObjectBounds(object.worldBox);
            m_world.SetMatrix(worldId, &object.transform);
            const float fallTime = object.GetFallTime();
            // An object with a fall time of zero is still untouched and takes the ordinary path
            // below, even if it has a leaf buffer.
            if (sub.leafBuffer != nullptr && fallTime != 0.0f)
            {
                // The parameter id is looked up when the first falling leaf is drawn and kept from
                // then on.
                if (m_fallTimerId < 0)
                    m_fallTimerId = RegisterShaderParamName(u"FallTimer");
                // Once the time is up, neither the leaves nor the original mesh is drawn.
                if (fallTime >= kLeafDrawSeconds)
                    continue;
                shader.SetStyleIndex(1);
                shader.SetFloat(m_fallTimerId, fallTime);
                m_device.SetStreamSource(0, sub.leafBuffer.get());
                // The leaf buffer holds one vertex per index, so it is drawn without indices: 300
                // vertices make 100 triangles.
                m_device.SetIndices(nullptr);
                m_device.SetVertexDeclaration(sub.leafDeclaration.get());
                m_device.SetShader(&shader, payload.pass, static_cast<uint32_t>(payload.styleId));
                m_device.Draw({0, sub.leafBuffer->GetCount()}, qxTriangleList);
                continue;
            }
            // The shader is shared by all entries of the list, so style 1 from a falling entry
            // must be undone before an untouched object is drawn.
            if (fallTime == 0.0f)
                shader.SetStyleIndex(0);
            // Any bufferSet other than -1 is used directly as an index, so the loader's sets must
            // cover it.
            const qxMeshBuffers& set = sets[static_cast<size_t>(sub.bufferSet)];
            // Every stream is bound again for each sub-mesh, because the pool round, a leaf or
            // another set may have replaced stream 0.
            for (size_t k = 0; k < set.streams.size(); ++k)
                m_device.SetStreamSource(static_cast<int32_t>(k), set.streams[k].get());
            m_device.SetIndices(set.indices.get());
            m_device.SetVertexDeclaration(set.declaration.get());
            m_device.SetShader(&shader, payload.pass, static_cast<uint32_t>(payload.styleId));
            m_device.DrawIndexed({sub.firstIndex, sub.indexCount}, {sub.firstVertex, sub.vertexCount}, qxTriangleList);
        }
    }
    if (payload.pass == 3 && !m_textureFilter.empty())
        DrawTextureSearch();
}

// A search aid: finds the materials with a texture name that starts with one of the filter
// strings, then draws a white line from each object using such a material to the world origin. The
// counts are logged on every call.
void qxWorldRender::DrawTextureSearch()
{
    const std::vector<qxWorldMaterial>& materials = m_world.GetMaterials();
    std::vector<uint8_t> found(materials.size(), 0);
    int32_t materialCount = 0;
    for (size_t i = 0; i < materials.size(); ++i)
    {
        for (const qxString& texture : materials[i].textureNames)
        {
            // ToUpper changes the string in place, hence the copy. The filter strings are compared
            // as they stand, so they have to be upper-case already.
            qxString upper = texture;
            upper.ToUpper();
            const bool match = std::any_of(m_textureFilter.begin(), m_textureFilter.end(),
                                           [&upper](const qxString& start) { return upper.StartsWith(start); });
            // The second test counts a material once even when several of its textures match.
            if (match && found[i] == 0)
            {
                found[i] = 1;
                ++materialCount;
            }
        }
    }
    LogPrint("Found %d materials", materialCount);
    const qxColor white(1.0f, 1.0f, 1.0f, 1.0f);
    const auto uses = [&found](const qxWorldObject& object) {
        return object.model != nullptr && std::any_of(object.model->subMeshes.begin(), object.model->subMeshes.end(),
                                                      [&found](const qxWorldSubMesh& sub) {
                                                          // The sign test must come first, as -1 (no material)
                                                          // would otherwise index outside the marks.
                                                          return sub.material >= 0 &&
                                                                 found[static_cast<size_t>(sub.material)] != 0;
                                                      });
    };
    int32_t statics = 0;
    for (const qxWorldObject& object : m_world.GetStaticObjects())
    {
        if (!uses(object))
            continue;
        // Static objects are marked at the centre of their world box, named ones at their
        // position.
        m_device.DrawLine(object.worldBox.centre, {}, white);
        ++statics;
    }
    LogPrint("Found %d static objects", statics);
    int32_t named = 0;
    for (const std::unique_ptr<qxDynamicObject>& object : m_world.GetNamedObjects())
    {
        if (!uses(*object))
            continue;
        m_device.DrawLine(object->GetPosition(), {}, white);
        ++named;
    }
    LogPrint("Found %d dynamic objects", named);
}

void qxWorldRender::OnGameReset()
{
    // Only the list of active objects is emptied; the timer and the draw lists carry on.
    m_active.clear();
}

void qxWorldRender::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    // The timer moves first, so the active objects are updated with the new time already in place.
    m_timer += step.seconds;
    UpdateActiveObjects(step.seconds);
}

void qxWorldRender::UpdateActiveObjects(float step)
{
    qxDynamicObject::UpdateActive(*this, step);
}

void qxWorldRender::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    // A missing partner or a whole space leaves the collide flag as it arrived, so spaces are not
    // culled by distance here.
    if (cull.other == nullptr || cull.other->IsSpace())
        return;
    qxWorldHost* const host = m_world.GetLinks().host;
    const qxCamera* const camera = host != nullptr ? host->GetViewCamera() : nullptr;
    // Without a view camera there is nothing to measure from, and the flag is left alone too.
    if (camera == nullptr)
        return;
    const float distanceSq = (cull.other->GetPosition() - camera->frustum.position).LengthSq();
    // Squared lengths are compared, which spares the root; an object exactly at the reach still
    // collides.
    cull.collide = distanceSq <= kCollisionReachSq ? 1 : 0;
}

// Static world objects.

qxWorldObject::qxWorldObject()
{
    QX_REGISTER_MESSAGE(qxVisTestPayload::kMessageId, OnVisTest);
    QX_REGISTER_MESSAGE(qxOcclusionDataPayload::kMessageId, OnOcclusionData);
    QX_REGISTER_MESSAGE(qxOcclusionRenderPayload::kMessageId, OnOcclusionRender);
}

void qxWorldObject::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    // The test uses the stored world box, which Place refreshes. The base SetPosition and
    // SetOrientation change neither that box nor the transform, so an object moved by them alone
    // would still be culled at its old place.
    if (hidden != 0 || far != 0 || model == nullptr || test.camera == nullptr ||
        !test.camera->frustum.IntersectsBox(worldBox))
    {
        test.visible = 0;
        return;
    }
    JoinDrawLists(test);
}

void qxWorldObject::JoinDrawLists(qxVisTestPayload& test)
{
    // Without a renderer or a model nothing is queued, yet the object still reports itself
    // visible.
    if (render != nullptr && model != nullptr)
    {
        for (size_t i = 0; i < model->subMeshes.size(); ++i)
            render->AddToLists(*this, static_cast<int32_t>(i));
    }
    test.visible = 1;
    test.second = 0;
}

void qxWorldObject::OnOcclusionData(qxOcclusionDataPayload& data, const qxMessageContext&)
{
    qxBox box{};
    GetBoxAndTransform(box, data.matrix, data.weight);
    // The box stays in model space; data.matrix, filled just above, is what places it in the
    // world.
    data.centre = box.centre;
    data.halfExtents = box.halfExtents;
}

void qxWorldObject::OnOcclusionRender(const qxOcclusionRenderPayload& occlusion, const qxMessageContext&)
{
    if (hidden != 0 || model == nullptr || render == nullptr)
        return;
    qxVideoDevice& device = render->GetDevice();
    qxWorld& world = render->GetWorld();
    const std::vector<qxMeshBuffers>& sets = world.GetBufferSets();
    for (const qxWorldSubMesh& sub : model->subMeshes)
    {
        if (sub.bufferSet == -1)
        {
            if (unbufferedOcclusion.Count())
                LogPrint("ERROR IN RENDERING OCCLUSION FROM STREAMING BUFFER%s", unbufferedOcclusion.Tail());
            // Only this sub-mesh is left out; the others of the same model still count as
            // occluders.
            continue;
        }
        if (sub.shader == nullptr)
            continue;
        // The style is selected before the mask is read and the shader is set, since both of those
        // calls then pass style id 0.
        sub.shader->SelectStyle(u"OcclusionTest");
        if ((sub.shader->GetPassMask(0) & static_cast<uint32_t>(occlusion.passMask)) == 0)
            continue;
        // Set for each sub-mesh that is drawn, so nothing is written when the mask rejects them
        // all.
        world.SetMatrix(world.GetWorldParamId(), &transform);
        const qxMeshBuffers& set = sets[static_cast<size_t>(sub.bufferSet)];
        for (size_t k = 0; k < set.streams.size(); ++k)
            device.SetStreamSource(static_cast<int32_t>(k), set.streams[k].get());
        device.SetIndices(set.indices.get());
        device.SetVertexDeclaration(set.declaration.get());
        device.SetShader(sub.shader, occlusion.phase, 0);
        device.DrawIndexed({sub.firstIndex, sub.indexCount}, {sub.firstVertex, sub.vertexCount}, qxTriangleList);
    }
}

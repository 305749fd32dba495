// qxCarShadow: reservations of shadow quads and their draw.
#include "effects/qxCarShadow.h"

#include "base/qxMatrix.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "effects/qxQuadVertices.h"
#include "render/qxShader.h"

#include <cstring>

namespace
{

// Streams the shadow quads into a dynamic vertex buffer that stays locked from one AddQuad to the
// next. The first quad opens a reservation, a full one is closed when a further quad arrives, and
// Draw closes whatever is still open, because the buffer has to be unlocked before it is drawn
// from. The closed list is then replayed in later passes, until Update or the first reservation
// opened after a draw empties it.
constexpr qxMatrix kIdentity;

struct qxShadowVertex
{
    qxVector3 position;
    float uv[2];
};
// 12 bytes of position and 8 of texture coordinates; the buffer's stride and the declaration's
// offsets 0 and 12 depend on this layout.
static_assert(sizeof(qxShadowVertex) == 20);

} // namespace

qxCarShadow::qxCarShadow(qxVideoDevice& device) : m_device(device)
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    m_textureId = AddParam(u"Tex0", 3, false);
    m_worldId = AddParam(u"World", 3, false);
    m_vertices = device.NewDynamicVertexBuffer(sizeof(qxShadowVertex), kVertices, true);
    m_indices.reset(CreateQuadIndices(device, kQuads));
    m_declaration.reset(device.CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}}));
    m_texture.reset(device.GetTexture(u"CarShadow.QXT"));
    m_shader.reset(device.LoadShader(u"qxCarShadow.QXS"));
    if (m_shader != nullptr)
        m_shader->SetParent(this);
    SetTexture(m_textureId, m_texture.get());
}

qxCarShadow::~qxCarShadow()
{
    if (m_locked != nullptr)
        m_vertices->vertices->Unlock();
}

bool qxCarShadow::Open()
{
    if (m_vertices == nullptr || m_vertices->vertices == nullptr)
        return false;
    m_locked = static_cast<uint8_t*>(m_vertices->Lock(kReservation));
    if (m_locked == nullptr)
        return false;
    // Read after the lock, so the base matches where the locked bytes begin even if locking moved
    // the write position.
    m_base = m_vertices->writePosition;
    m_quadCount = 0;
    return true;
}

void qxCarShadow::Close()
{
    m_vertices->vertices->Unlock();
    m_locked = nullptr;
    // Only the vertices written are used up: 10 quads advance the position by 40, not 256, and the
    // next reservation can start there.
    m_vertices->writePosition += 4 * m_quadCount;
    m_closed.push_back({m_base, m_quadCount});
}

void qxCarShadow::AddQuad(const qxVector3 corners[4])
{
    if (m_locked != nullptr && m_quadCount == kQuadsPerReservation)
    {
        // Full: the quads so far are drawn from this reservation, later ones from a new one.
        Close();
        m_quadCount = 0;
    }
    if (m_locked == nullptr)
    {
        // Opening after a render starts the next frame's set; the drawn one is not drawn again.
        if (m_drawn)
        {
            m_closed.clear();
            m_drawn = false;
        }
        // 3071 / 256 gives 11 reservations, so a set holds at most 704 quads.
        if (static_cast<int32_t>(m_closed.size()) == kMaxReservations || !Open())
        {
            ++m_dropped;
            return;
        }
    }
    static constexpr float kUv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    qxShadowVertex quad[4];
    for (int32_t k = 0; k < 4; ++k)
        quad[k] = {corners[k], {kUv[k][0], kUv[k][1]}};
    std::memcpy(m_locked + static_cast<size_t>(m_quadCount) * sizeof(quad), quad, sizeof(quad));
    ++m_quadCount;
}

void qxCarShadow::Update()
{
    // An open reservation stays locked here; with the count back at zero, the next quad overwrites
    // its bytes from the start.
    m_quadCount = 0;
    m_closed.clear();
    m_drawn = false;
}

void qxCarShadow::Draw(const qxRenderPayload& payload)
{
    if (m_locked != nullptr)
        Close();
    m_drawn = true;
    if (m_vertices == nullptr || m_shader == nullptr ||
        (m_shader->GetPassMask(0) & static_cast<uint32_t>(payload.passMask)) == 0)
        return;
    m_device.SetStreamSource(0, m_vertices->vertices.get());
    m_device.SetIndices(m_indices.get());
    m_device.SetVertexDeclaration(m_declaration.get());
    SetMatrix(m_worldId, &kIdentity);
    m_device.SetShader(m_shader.get(), payload.pass, 0);
    for (const Reservation& reservation : m_closed)
    {
        // Update can leave a locked reservation empty, which the next Draw then closes with no
        // quads.
        if (reservation.quads == 0)
            continue;
        m_vertices->vertices->SetBaseVertex(reservation.base);
        m_device.DrawIndexed({0, 6 * reservation.quads}, {0, 4 * reservation.quads}, qxTriangleList);
    }
}

void qxCarShadow::OnUpdate()
{
    Update();
}

void qxCarShadow::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Draw(render);
}

// qxSkidMarks: strip building in the ring of buffers, ageing and drawing.
#include "effects/qxSkidMarks.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"

namespace
{

// Device declaration numbers: type 1 two floats, 2 three floats; usage 0 position, 5 texture coordinate.
const std::vector<qxVertexElement> kSkidElements = {{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}};

} // namespace

qxSkidMarks::qxSkidMarks(qxVideoDevice& device)
    : m_buffers(device, *this, sizeof(Vertex), kVertices, kIndices, kSkidElements, u"Skid.QXT", u"qxSkidMarks.QXS")
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    m_alphaId = AddParam(u"Alpha", 0, false);
}

float qxSkidMarks::AlphaOf(float life)
{
    return life >= kFadeStart ? 1.0f : life * 0.05f;
}

void qxSkidMarks::BreakStrip()
{
    m_active = 0;
    m_v = 0.0f;
}

void qxSkidMarks::AddSegment(const qxVector3& point, const qxVector3& direction, const qxVector3& up, float lead)
{
    if (!m_buffers.HasPass())
        return;
    Write(point, direction, up, lead);
    // Wrapped on either limit: a run of strip starts without joins fills the vertices before the indices.
    if (m_nextIndex + 6 > kIndices || m_nextVertex + 2 > kVertices)
    {
        m_nextVertex = 0;
        m_nextIndex = 0;
        m_active = 0;
        Write(point, direction, up, lead);
    }
}

void qxSkidMarks::Write(const qxVector3& point, const qxVector3& direction, const qxVector3& up, float lead)
{
    qxVector3 across = direction.Cross(up);
    across.Normalize();
    const qxVector3 centre = point + direction * lead;
    const qxVector3 left = centre - across * (kWidth * 0.5f);
    const qxVector3 right = centre + across * (kWidth * 0.5f);
    const int32_t first = m_nextVertex;
    const bool starting = m_active == 0 || m_ranges.empty();
    DropOverwritten(m_ranges, first, m_nextIndex, starting ? 0 : 1);

    if (starting)
    {
        // A new strip: its first pair has no triangles yet.
        m_ranges.push_back({first, 0, m_nextIndex, 0, kLife});
        const Vertex pair[2] = {{left, 0.0f, m_v}, {right, 1.0f, m_v}};
        m_buffers.WriteVertices(first, 2, pair);
        m_nextVertex += 2;
        m_lastCentre = centre;
        m_active = 1;
        return;
    }

    m_v += (m_lastCentre - centre).Length() * 0.1f;
    m_lastCentre = centre;
    const Vertex pair[2] = {{left, 0.0f, m_v}, {right, 1.0f, m_v}};
    m_buffers.WriteVertices(first, 2, pair);
    m_nextVertex += 2;
    // Two triangles from the previous pair (first - 2, first - 1) to this one.
    const auto f = static_cast<uint16_t>(first);
    const uint16_t indices[6] = {static_cast<uint16_t>(f - 2), f, static_cast<uint16_t>(f - 1),
                                 static_cast<uint16_t>(f - 1), f, static_cast<uint16_t>(f + 1)};
    m_buffers.WriteIndices(m_nextIndex, indices, 6);
    m_nextIndex += 6;
    Range& strip = m_ranges.back();
    strip.life = kLife;
    strip.vertexCount = m_nextVertex - strip.firstVertex;
    strip.indexCount = m_nextIndex - strip.firstIndex;
}

void qxSkidMarks::Update(float dt)
{
    for (Range& range : m_ranges)
        range.life -= dt;
    const bool lastGoes = !m_ranges.empty() && !(m_ranges.back().life > 0.0f);
    std::erase_if(m_ranges, [](const Range& range) { return !(range.life > 0.0f); });
    // The strip under way lost its range: its next segment starts a new one instead of extending another.
    if (lastGoes)
        BreakStrip();
}

void qxSkidMarks::Draw(const qxRenderPayload& payload)
{
    m_buffers.DrawEntries(m_ranges, payload.pass, payload.passMask, *this, m_alphaId,
                          [](const Range& range) { return AlphaOf(range.life); });
}

void qxSkidMarks::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    Update(update.seconds);
}

void qxSkidMarks::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Draw(render);
}

void qxSkidMarks::OnGameReset()
{
    RetireFromPool(this);
}

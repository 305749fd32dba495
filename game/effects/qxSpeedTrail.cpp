// qxSpeedTrail: rings and joins in the ring of buffers, the stamp clock, and drawing.
#include "effects/qxSpeedTrail.h"

#include "base/qxMatrix3.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"

#include <numbers>

namespace
{

// Device declaration numbers: type 0 one float, 2 three floats; usage 0 position, 3 normal, 5 texture
// coordinate.
const std::vector<qxVertexElement> kTrailElements = {{0, 0, 2, 0, 0, 0},  {0, 12, 2, 0, 3, 0}, {0, 24, 2, 0, 3, 1},
                                                     {0, 36, 0, 0, 5, 0}, {0, 40, 0, 0, 5, 1}, {0, 44, 0, 0, 5, 2}};

} // namespace

qxSpeedTrail::qxSpeedTrail(qxVideoDevice& device)
    : m_buffers(device, *this, sizeof(Vertex), kVertices, kIndices, kTrailElements, u"Trail.QXT", u"qxSpeedTrail.QXS")
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    m_timerId = AddParam(u"Timer", 0, false);
}

void qxSpeedTrail::AddPoint(const qxVector3& point, const qxVector3& axis, float value1, float value2)
{
    if (!m_buffers.HasPass())
        return;
    Write(point, axis, value1, value2);
    // Wrapped when another ring or join would not fit: a run of starts without joins would otherwise use up
    // the vertices first.
    if (m_nextIndex + kJoin > kIndices || m_nextVertex + kRing > kVertices)
    {
        m_nextVertex = 0;
        m_nextIndex = 0;
        m_active = 0;
        Write(point, axis, value1, value2);
    }
}

void qxSpeedTrail::Write(const qxVector3& point, const qxVector3& axis, float value1, float value2)
{
    const bool starting = m_active == 0 || m_records.empty();
    DropOverwritten(m_records, m_nextVertex, m_nextIndex, starting ? 0 : 1);
    if (starting)
        m_records.push_back({0.0f, {}, m_nextVertex, 0, m_nextIndex, 0});
    Record& record = m_records.back();

    Vertex ring[kRing];
    for (int32_t i = 0; i < kRing; ++i)
    {
        qxMatrix3 turn;
        turn.RotateAxisPost(axis, static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / kRing);
        ring[i] = {point, {turn.m[1][0], turn.m[1][1], turn.m[1][2]}, axis, record.clock + 0.1f, value1, value2};
    }
    m_buffers.WriteVertices(m_nextVertex, kRing, ring);
    m_nextVertex += kRing;
    if (starting)
    {
        // A record's first ring has no triangles yet.
        m_active = 1;
        return;
    }

    // The current ring is a - 15 .. a - 1, the previous one a - 30 .. a - 16.
    const int32_t a = m_nextVertex;
    uint16_t indices[kJoin];
    for (int32_t n = 0; n < kRing; ++n)
    {
        const int32_t m = (n + 1) % kRing;
        const int32_t six[6] = {m + a - 30, n + a - 30, n + a - 15, n + a - 15, m + a - 15, m + a - 30};
        for (int32_t k = 0; k < 6; ++k)
            indices[6 * n + k] = static_cast<uint16_t>(six[k]);
    }
    m_buffers.WriteIndices(m_nextIndex, indices, kJoin);
    m_nextIndex += kJoin;
    record.vertexCount = m_nextVertex - record.firstVertex;
    record.indexCount = m_nextIndex - record.firstIndex;
    record.stamps.push_back(record.clock + kJoinLife);
}

void qxSpeedTrail::Update(float dt)
{
    for (Record& record : m_records)
    {
        record.clock += kClockRate * dt;
        while (!record.stamps.empty() && record.stamps.front() < record.clock)
        {
            record.stamps.pop_front();
            record.firstVertex += kRing;
            record.vertexCount -= kRing;
            record.firstIndex += kJoin;
            record.indexCount -= kJoin;
        }
    }
    const auto spent = [](const Record& record) { return record.stamps.empty() && record.clock > kRecordLife; };
    // The record under way went: the next point starts a new one rather than joining an older record.
    if (!m_records.empty() && spent(m_records.back()))
        m_active = 0;
    std::erase_if(m_records, spent);
}

void qxSpeedTrail::Draw(const qxRenderPayload& payload)
{
    m_buffers.DrawEntries(m_records, payload.pass, payload.passMask, *this, m_timerId,
                          [](const Record& record) { return record.clock; });
}

void qxSpeedTrail::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    Update(update.seconds);
}

void qxSpeedTrail::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Draw(render);
}

void qxSpeedTrail::OnGameReset()
{
    RetireFromPool(this);
}

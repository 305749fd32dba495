// qxSpeedTrail: a tube streaming from one trail point of a fast car. Each point the car feeds adds a ring of
// 15 vertices at the point, joined to the previous ring; the joins are dropped less than half a second after
// they were added. How the tube looks (its width, fade and texture motion) is the material's: every vertex
// carries its ring direction, the trail axis, the clock of its record and the two values given with the
// point, and the record's clock is the material's "Timer". Buffers are reused as a ring, as the skid marks'.
#pragma once

#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxStripBuffers.h"
#include "effects/qxStripPool.h"
#include "render/qxShaderParams.h"

#include <cstdint>
#include <deque>
#include <vector>

class qxVideoDevice;
struct qxRenderPayload;
struct qxStepPayload;

class qxSpeedTrail : public qxShaderParams, public qxMessageReceiver, public qxPooledStrip
{
    QX_DECLARE_CLASS(qxSpeedTrail)
    QX_DECLARE_MESSAGE_MAP(qxSpeedTrail, qxMessageReceiver)

  public:
    static constexpr int32_t kRing = 15;
    static constexpr int32_t kJoin = 6 * kRing;
    static constexpr int32_t kVertices = 161 * kRing;
    static constexpr int32_t kIndices = 80 * kJoin;
    // Clock units per second, and how far ahead of the clock a join's stamp lies.
    static constexpr float kClockRate = 7.0f;
    static constexpr float kJoinLife = 3.1f;
    // A record whose joins are all gone lingers until its clock passes this.
    static constexpr float kRecordLife = 1.0f;

    struct Record
    {
        float clock = 0.0f;
        std::deque<float> stamps; // one per join, oldest first
        int32_t firstVertex = 0;
        int32_t vertexCount = 0;
        int32_t firstIndex = 0;
        int32_t indexCount = 0;
    };

    struct Vertex
    {
        qxVector3 position;
        qxVector3 normal0; // the ring direction
        qxVector3 normal1; // the trail axis
        float tc0 = 0.0f;  // the record's clock when written + 0.1
        float tc1 = 0.0f;
        float tc2 = 0.0f;
    };
    static_assert(sizeof(Vertex) == 48);

    // Loads "Trail.QXT" and "qxSpeedTrail.QXS" through the device.
    explicit qxSpeedTrail(qxVideoDevice& device);

    // The next point starts a new record.
    void BreakTrail() { m_active = 0; }
    // A ring at the point around the axis (a unit vector), joined to the previous ring unless a new record
    // starts; value 1 and value 2 go to every vertex of the ring.
    void AddPoint(const qxVector3& point, const qxVector3& axis, float value1, float value2);
    // Clocks advance; joins whose stamp the clock has passed are dropped, then spent records.
    void Update(float dt);
    void Draw(const qxRenderPayload& payload);

    const std::vector<Record>& GetRecords() const { return m_records; }
    int32_t GetNextVertex() const { return m_nextVertex; }
    int32_t GetNextIndex() const { return m_nextIndex; }
    bool IsActive() const { return m_active != 0; }
    const qxStripBuffers& GetBuffers() const { return m_buffers; }

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnGameReset();
    void Write(const qxVector3& point, const qxVector3& axis, float value1, float value2);

    qxStripBuffers m_buffers;
    int32_t m_timerId;
    int32_t m_nextVertex = 0;
    int32_t m_nextIndex = 0;
    uint8_t m_active = 0;
    std::vector<Record> m_records;
};

using qxSpeedTrailPool = qxStripPool<qxSpeedTrail>;

// qxSkidMarks: the dark bands a sliding wheel leaves on the road. A car takes one object per marking wheel
// from the skid-mark pool and feeds it a segment every 0.1 s while the wheel slides; each run of segments is
// a strip, 5.5 units wide, recorded as a range of the object's own small vertex and index buffers, which are
// reused as a ring. A range lasts 40 s after it was last extended and fades over its last 20.
#pragma once

#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxStripBuffers.h"
#include "effects/qxStripPool.h"
#include "render/qxShaderParams.h"

#include <cstdint>
#include <vector>

class qxVideoDevice;
struct qxRenderPayload;
struct qxStepPayload;

class qxSkidMarks : public qxShaderParams, public qxMessageReceiver, public qxPooledStrip
{
    QX_DECLARE_CLASS(qxSkidMarks)
    QX_DECLARE_MESSAGE_MAP(qxSkidMarks, qxMessageReceiver)

  public:
    static constexpr int32_t kVertices = 1024;
    static constexpr int32_t kIndices = 1536;
    static constexpr float kWidth = 5.5f;
    // Seconds.
    static constexpr float kLife = 40.0f;
    static constexpr float kFadeStart = 20.0f;

    struct Range
    {
        int32_t firstVertex = 0;
        int32_t vertexCount = 0;
        int32_t firstIndex = 0;
        int32_t indexCount = 0;
        float life = kLife; // seconds left
    };

    struct Vertex
    {
        qxVector3 position;
        float u = 0.0f;
        float v = 0.0f;
    };
    static_assert(sizeof(Vertex) == 20);

    // Loads "Skid.QXT" and "qxSkidMarks.QXS" through the device.
    explicit qxSkidMarks(qxVideoDevice& device);

    // The next segment starts a new strip.
    void BreakStrip();
    // One pair of vertices across the band at point + direction x lead, joined to the strip's last pair
    // unless a new strip starts. Direction and up must be unit vectors.
    void AddSegment(const qxVector3& point, const qxVector3& direction, const qxVector3& up, float lead);
    // Ranges age by the step; those whose life is over are dropped.
    void Update(float dt);
    // Every range, with its alpha, when the material takes part in the record's pass.
    void Draw(const qxRenderPayload& payload);

    // 1 while 20 s or more are left, then falling linearly to 0.
    static float AlphaOf(float life);

    const std::vector<Range>& GetRanges() const { return m_ranges; }
    int32_t GetNextVertex() const { return m_nextVertex; }
    int32_t GetNextIndex() const { return m_nextIndex; }
    bool IsActive() const { return m_active != 0; }
    const qxStripBuffers& GetBuffers() const { return m_buffers; }

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnGameReset();
    void Write(const qxVector3& point, const qxVector3& direction, const qxVector3& up, float lead);

    qxStripBuffers m_buffers;
    int32_t m_alphaId;
    int32_t m_nextVertex = 0;
    int32_t m_nextIndex = 0;
    uint8_t m_active = 0;
    qxVector3 m_lastCentre;
    float m_v = 0.0f;
    std::vector<Range> m_ranges;
};

using qxSkidMarkPool = qxStripPool<qxSkidMarks>;

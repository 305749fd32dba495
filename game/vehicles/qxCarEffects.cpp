// The car's part in the strip effects: the body matrix they are placed with, the skid marks its sliding
// wheels lay from their ground contacts, and the speed trails it streams from its type's trail points while
// it is fast. Strips and trails come from the game world's pools and go back when the car stops using them,
// and when it leaves the scene.
#include "vehicles/qxCar.h"

#include "effects/qxSkidMarks.h"
#include "effects/qxSpeedTrail.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxRigidBody.h"
#include "render/qxSpatial.h"
#include "vehicles/qxCarHost.h"
#include "vehicles/qxCarType.h"

#include <cmath>

namespace
{
// Seconds between a sliding wheel's segments; a contact further than this from the wheel's last one
// breaks the strip (the car was moved, not driven).
constexpr float kMarkPeriod = 0.1f;
constexpr float kMarkJump = 10.0f;
constexpr float kTrailSpeed = 400.0f;
constexpr float kTrailWidth = 2.0f;

qxVector3 Row(const qxMatrix& m, int32_t row)
{
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}
} // namespace

qxMatrix qxCar::GetBodyMatrix(bool level, bool visualMotion, bool halfLift) const
{
    qxMatrix m = m_box->GetTransform();
    if (level && IsOnGround())
    {
        const qxVector3 up = Row(m, 1).y > 0.99f ? qxVector3{0.0f, 1.0f, 0.0f} : Row(m, 1);
        const qxMatrix3 rotation = BuildRotationFromForward(Row(m, 2), up);
        for (int32_t r = 0; r < 3; ++r)
        {
            for (int32_t c = 0; c < 3; ++c)
                m.m[r][c] = rotation.m[r][c];
        }
    }
    if (!visualMotion)
        return m;
    // Each in the body's own frame, in this order.
    m.RotateAxisPre({1.0f, 0.0f, 0.0f}, m_visuals.GetPitch());
    m.RotateAxisPre({0.0f, 0.0f, 1.0f}, m_visuals.GetRoll());
    const qxVector3& axle = m_type.rearAxleCentre;
    const float lift = std::sqrt(std::max(m_visuals.GetBoostGlow(), 0.0f)) * (halfLift ? 0.5f : 1.0f);
    m.TranslatePre(axle);
    m.RotateAxisPre({1.0f, 0.0f, 0.0f}, lift);
    m.TranslatePre(axle.Negated());
    m.RotateAxisPre({0.0f, 0.0f, 1.0f}, m_visuals.GetLean() * std::fabs(m_visuals.GetLean()) * 0.75f);
    return m;
}

void qxCar::MarkSkid(const qxContactPayload& contact, int32_t index)
{
    // A full-detail car marks with wheels 0 and 2 only, and with wheel 0 only while it is not boosting.
    if (m_fullDetail && index != 2 && !(index == 0 && m_visuals.GetBoostGlow() <= 0.01f))
        return;
    Wheel& wheel = m_wheels[static_cast<size_t>(index)];
    qxVector3 direction = m_body->GetLinearVelocity();
    const float speed = direction.Length();
    if (!IsSkidding(m_wheelAngle, speed))
    {
        ReleaseStrip(wheel);
        return;
    }
    if (wheel.skid == nullptr)
        wheel.skid = m_services.skidMarks->Acquire();
    if (wheel.skid == nullptr)
        return;
    // On the car's centre line, raised off the road along the contact normal.
    const qxMatrix box = m_box->GetTransform();
    qxVector3 local = contact.position.TransformPoint(box.InverseRigid());
    local.x = 0.0f;
    const qxVector3 point = local.TransformPoint(box) + contact.normal;
    if ((point - wheel.lastMark).Length() > kMarkJump)
        wheel.skid->BreakStrip();
    wheel.lastMark = point;
    if (wheel.markTimer > 0.0f || !(speed > 0.0f))
        return;
    wheel.markTimer = kMarkPeriod;
    direction = direction / speed;
    const float lead = index >= 2 ? speed * 0.1f : 0.0f;
    wheel.skid->AddSegment(point, direction, contact.normal, lead);
}

void qxCar::ReleaseStrip(Wheel& wheel)
{
    if (wheel.skid == nullptr)
        return;
    wheel.skid->BreakStrip();
    m_services.skidMarks->Release(wheel.skid);
    wheel.skid = nullptr;
}

void qxCar::UpdateSpeedTrails(float speed)
{
    const float strength = Clamp((speed - kTrailSpeed) * 0.01f, 0.0f, 1.0f);
    if (!(speed > kTrailSpeed && strength > 0.0f))
    {
        ReleaseTrails();
        return;
    }
    const qxMatrix m = GetBodyMatrix(true, true, false);
    m_trails.resize(m_type.trailPoints.size(), nullptr);
    for (size_t k = 0; k < m_trails.size(); ++k)
    {
        if (m_trails[k] == nullptr)
            m_trails[k] = m_services.speedTrails->Acquire();
        if (m_trails[k] != nullptr)
            m_trails[k]->AddPoint(m_type.trailPoints[k].TransformPoint(m), Row(m, 2), kTrailWidth, strength);
    }
}

void qxCar::ReleaseTrails()
{
    for (qxSpeedTrail*& trail : m_trails)
    {
        if (trail == nullptr)
            continue;
        trail->BreakTrail();
        m_services.speedTrails->Release(trail);
        trail = nullptr;
    }
}

void qxCar::ReleaseStrips()
{
    for (Wheel& wheel : m_wheels)
        ReleaseStrip(wheel);
    ReleaseTrails();
}

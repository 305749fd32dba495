// Decorative objects moving along the deco path graph.
#include "world/qxDecoObject.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "render/qxCamera.h"
#include "render/qxSpatial.h"
#include "world/qxVisibilityGrid.h"

#include <algorithm>
#include <numbers>

namespace
{

// Moves a model from node to node of a graph and draws it. Reset places it at the start of its
// path and picks the first target; Step then turns, moves, checks for arrival and adjusts the
// speed, in that order. The path only supplies the start, as later targets come from the links of
// the node reached. A null target switches off moving, the visibility test and drawing alike.
constexpr qxVector3 kUp{0.0f, 1.0f, 0.0f};

} // namespace

qxDecoObject::qxDecoObject(qxDecoGraph* graph) : m_graph(graph)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxVisTestPayload::kMessageId, OnVisTest);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

bool qxDecoObject::HasValidPath() const
{
    if (m_graph == nullptr || path.size() < 2)
        return false;
    return std::all_of(path.begin(), path.end(), [this](int32_t node) { return m_graph->IsIndex(node); });
}

qxQuaternion qxDecoObject::LookAtTarget() const
{
    qxVector3 forward = m_target->position - position;
    forward.Normalize();
    qxQuaternion look;
    look.SetMatrix3(BuildRotationFromForwardWorldUp(forward));
    return look;
}

void qxDecoObject::Reset()
{
    speed = 0.0f;
    if (!HasValidPath())
    {
        m_target = nullptr;
        return;
    }
    position = (*m_graph)[path[0]].position;
    m_target = &(*m_graph)[path[1]];
    // Must come last, since the look direction is worked out from the position and target just
    // set.
    orientation = LookAtTarget();
}

void qxDecoObject::Step(float h)
{
    if (m_target == nullptr)
        return;
    orientation = SlerpQuaternionClamped(orientation, LookAtTarget(), kTurnRate * h);
    qxMatrix3 rotation;
    rotation.SetQuaternion(orientation);
    // The third row of the matrix is the object's own z axis in the world, the direction it moves
    // in.
    const qxVector3 forward(rotation.m[2][0], rotation.m[2][1], rotation.m[2][2]);
    position += forward * (speed * h);

    // A speed against a squared length: the reach distance grows with both, and the model's size wins for
    // anything but tiny models.
    const qxVector3 d = m_target->position - position;
    const float halfExtentsSq = mesh != nullptr ? mesh->box.halfExtents.LengthSq() : 0.0f;
    // With a squared size of 25 and speed 10 the larger value is 25, so the node counts as reached
    // within 5 units.
    if (std::max(2.0f * speed, halfExtentsSq) > d.LengthSq())
    {
        // At a dead end the object jumps back to the start and this step ends, leaving its speed
        // at 0.
        qxDecoNode* const next = m_target->PickFreeLink(true);
        if (next == nullptr)
        {
            Reset();
            return;
        }
        m_target = next;
    }
    // Uses the new target if one was just picked. With h = 0.1 a quarter of the gap closes, from 0
    // to 2 for a target speed of 8; from 0.4 s on the clamp stops it overshooting.
    speed += std::clamp(kSpeedRate * h, 0.0f, 1.0f) * (m_target->targetSpeed - speed);
}

qxMatrix qxDecoObject::GetTransform() const
{
    qxMatrix transform(orientation, qxVector3());
    transform.RotateAxisPre(kUp, std::numbers::pi_v<float>);
    // Written after the half turn, so that the turn does not swing the position around the origin.
    transform.m[3][0] = position.x;
    transform.m[3][1] = position.y;
    transform.m[3][2] = position.z;
    return transform;
}

void qxDecoObject::OnGameReset()
{
    Reset();
}

void qxDecoObject::OnSceneAdd()
{
    Reset();
}

void qxDecoObject::OnSceneDel()
{
}

void qxDecoObject::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Step(step.seconds);
}

void qxDecoObject::OnVisTest(qxVisTestPayload& test, const qxMessageContext&)
{
    // Hidden unless proved visible, so the early return needs no answer of its own.
    test.visible = 0;
    if (mesh == nullptr || test.camera == nullptr || m_target == nullptr)
        return;
    test.visible = test.camera->frustum.IntersectsBox(TransformBox(mesh->box, GetTransform())) ? 1 : 0;
}

void qxDecoObject::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (mesh != nullptr && m_target != nullptr)
        mesh->Render(GetTransform(), render.pass, render.styleId);
}

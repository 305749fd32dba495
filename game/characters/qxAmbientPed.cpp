// qxAmbientPed and qxHookerPed: the crowd's frights (flight, turning back, prayer), the spawn on a walk node,
// the hooker's spot, show, reset and occluder answers.
#include "characters/qxAmbientPed.h"

#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"
#include "base/qxRandom.h"
#include "characters/qxPedFrame.h"
#include "characters/qxPedType.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxGameMessages.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsObject.h"
#include "render/qxAnimation.h"
#include "render/qxMeshInstance.h"
#include "render/qxSkeleton.h"
#include "render/qxSpatial.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>
#include <utility>

namespace
{

// Frights reach a pedestrian in two ways: contact with a frightening sphere and damage. Both end
// in the same choice between running to a random walk node and cowering, and cowering means
// praying for a hooker and turning back for anyone else. Updates record the step length that
// contacts then use to count their time, and they also turn a praying pedestrian toward the stored
// threat. Random node searches draw on a budget shared by the crowd and renewed when the engine's
// frame number changes. The hooker reuses all this but adds her own start, reset and occluder
// handlers.
constexpr float kShowFade = 0.25f; // seconds

// Dropping the height keeps facing directions level, so a slope or a higher threat doesn't tilt
// the body.
qxVector3 Horizontal(qxVector3 v)
{
    v.y = 0.0f;
    return v;
}

} // namespace

qxAmbientPed::qxAmbientPed(const qxPedServices& services) : qxSmartPed(services)
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxCollision, OnCollision);
    QX_ON_MESSAGE(OnDamage);
    QX_ON_MESSAGE(OnExtDamage);
}

qxAmbientPed::qxAmbientPed(const qxPedServices& services, qxPedType* type) : qxAmbientPed(services)
{
    qxAmbientPed::SetType(type);
}

void qxAmbientPed::SetType(qxPedType* type)
{
    qxSmartPed::SetType(type);
    if (type != nullptr && type->GetAnimation(qxPedType::kPray) != nullptr)
        GetSkeleton()->AddAnimation(type->GetAnimation(qxPedType::kPray));
    reachFactor = kReachFactor;
    // Clears the hooker mark, so the hooker's constructor has to set it after this call.
    hooker = 0;
    cowerWatch = static_cast<uint8_t>(RandomInt15() & 1);
}

void qxAmbientPed::SetState(int32_t state)
{
    // Compared before the base call changes the state. Repeated frights while already praying then
    // don't restart the sound and animation.
    const bool entering = state != GetState();
    qxSmartPed::SetState(state);
    if (!entering || state != kPray || GetType() == nullptr)
        return;
    PlayCooledSound(GetType()->praySounds);
    if (const qxAnimation* const pray = GetType()->GetAnimation(qxPedType::kPray))
        GetSkeleton()->PlayAnimation(pray, 0.0f, -1, kShowFade, 1.0f);
}

qxAmbientPed* qxAmbientPed::Spawn(qxEntityManager& scene, std::unique_ptr<qxAmbientPed> ped, qxPathNode& node,
                                  float offset)
{
    // Both nodes must be set before the pedestrian joins the scene, because OnSceneAdd derives
    // position and facing from them. Only pointers are kept, so the nodes have to outlive the
    // pedestrian.
    ped->fromNode = &node;
    // A node without neighbours is its own destination: the pedestrian stops on arrival.
    ped->toNode = node.links.empty() ? &node : node.links.front();
    ped->laneOffset = offset;
    qxAmbientPed* const added = scene.Add(std::move(ped));
    if (added != nullptr)
        added->qxSmartPed::SetState(kWalk);
    return added;
}

bool qxAmbientPed::IsAlive() const
{
    const int32_t state = GetState();
    return state == kIdle || state == kWalk || state == kRun || state == kPray || state == kShow;
}

// Hands out draws from the frame's common budget. With 4000 per frame and 1000 per search, four
// searches that use all their draws leave a fifth with 0, and that one fails at once. Without the
// shared data or the engine there is no budget, and the full count is granted.
int32_t qxAmbientPed::TakeSearchTries()
{
    qxPedShared* const shared = Services().shared;
    if (shared == nullptr || Services().engine == nullptr)
        return kSearchTries;
    const int32_t frame = Services().engine->GetFrameCounter();
    if (frame != shared->searchFrame)
    {
        shared->searchFrame = frame;
        shared->searchTriesLeft = kSearchBudget;
    }
    const int32_t tries = std::min(kSearchTries, shared->searchTriesLeft);
    shared->searchTriesLeft -= tries;
    return tries;
}

// On failure the old destination stays in place, so callers can ignore the result or fall back.
// Drawing the from-node also counts as a failure; there is no second draw.
bool qxAmbientPed::FindNewDestination()
{
    if (Services().globals == nullptr)
        return false;
    qxWalkGraph& graph = Services().globals->walkGraph;
    if (graph.IsEmpty())
        return false;
    qxSpawnView area;
    area.centre = GetPosition();
    area.outerRadiusSq = kFleeOuterSq;
    area.innerRadiusSq = kFleeInnerSq;
    const int32_t tries = TakeSearchTries();
    int32_t used = 0;
    int32_t found = -1;
    for (; used < tries; ++used)
    {
        const int32_t index = RandomInt15() % graph.GetCount();
        if (IsInSpawnArea(graph[index].position, area))
        {
            found = index;
            // The break skips the loop's own increment, so the successful draw is counted here.
            ++used;
            break;
        }
    }
    // Draws a search did not need go back to the others of this frame.
    if (qxPedShared* const shared = Services().shared; shared != nullptr && Services().engine != nullptr)
        shared->searchTriesLeft += tries - used;
    if (found < 0 || &graph[found] == fromNode)
        return false;
    toNode = &graph[found];
    return true;
}

bool qxAmbientPed::Flee()
{
    if (!FindNewDestination())
        return false;
    StartGroundFollowing();
    SetState(kRun);
    // Only flights that found a node count toward kMaxFlights; turning back does not.
    ++fleeCount;
    return true;
}

void qxAmbientPed::TurnBack()
{
    std::swap(fromNode, toNode);
    StartGroundFollowing();
    SetState(kRun);
}

void qxAmbientPed::Cower(const qxVector3& threat)
{
    if (hooker != 0)
    {
        // ReactToDamage passes threatPosition itself, which makes this a harmless self-assignment.
        threatPosition = threat;
        SetState(kPray);
    }
    else
        TurnBack();
}

void qxAmbientPed::OnWallContact(const ContactPlane& plane)
{
    // Only nearly vertical surfaces count: a floor's normal has y near 1 and is ignored. If the
    // search fails, the pedestrian keeps its destination.
    if (std::abs(plane.normal.y) < 0.1f)
        FindNewDestination();
}

void qxAmbientPed::OnSceneAdd()
{
    qxSmartPed::OnSceneAdd();
    // A negative start delays the first reaction by up to a second of contact and staggers a crowd
    // that is frightened together.
    contactTimer = RandomFloat(-1.0f, 0.0f);
    fleeCount = 0;
    if (fromNode == nullptr || toNode == nullptr)
        return;
    const qxVector3 along = toNode->position - fromNode->position;
    const qxVector3 flat = Horizontal(along);
    if (flat.LengthSq() > 0.0f)
    {
        qxVector3 facing = flat;
        facing.Normalize();
        SetOrientation(PedFacingAlong(facing));
    }
    // The orientation must already be set, since the lane offset is measured along its right axis.
    // When both nodes are the same, the line has no length and the position is the node plus the
    // offset.
    SetPosition(fromNode->position + along * RandomFloat(0.0f, 1.0f) + PedRightAxis(GetOrientation()) * laneOffset);
}

void qxAmbientPed::OnUpdate(const qxStepPayload& update, const qxMessageContext& context)
{
    qxSmartPed::OnUpdate(update, context);
    m_step = update.seconds;
    if (GetState() != kPray)
        return;
    qxVector3 toward = Horizontal(threatPosition - GetPosition());
    if (toward.LengthSq() < 1e-8f)
        return;
    toward.Normalize();
    qxQuaternion turned = SlerpQuaternionClamped(GetOrientation(), PedFacingAlong(toward), m_step * kPedPrayTurnRate);
    turned.Normalize();
    SetOrientation(turned);
}

void qxAmbientPed::OnCollision(qxCollisionPayload& collision, const qxMessageContext&)
{
    if (collision.other == nullptr || (collision.other->GetCategoryBits() & kFrighteningBits) == 0)
        return;
    // These spheres only frighten: they never push a pedestrian nor are pushed by one.
    collision.keep = 0;
    if (toNode == nullptr || !IsAlive())
        return;
    const qxVector3 threat = collision.other->GetPosition();
    // Each contact adds a whole step, so two spheres touched in one step count twice. From -0.4,
    // at 1/75 second a step, one sphere takes about 30 contacts to bring a reaction.
    contactTimer += m_step;
    if (GetState() == kPray && cowerWatch != 0)
        threatPosition = threat;
    if (!(contactTimer > 0.0f))
        return;
    if (fleeCount > kMaxFlights)
    {
        threatPosition = threat;
        SetState(kPray);
        return;
    }
    const qxVector3 position = GetPosition();
    // Despite its name, this vector points toward the threat.
    qxVector3 away = threat - position;
    qxVector3 ahead = toNode->position - position;
    away.Normalize();
    ahead.Normalize();
    // A dot product of 0.2 is about 78 degrees. A runner whose destination lies at right angles to
    // the threat gets 0 and keeps going; at 60 degrees it gets 0.5 and chooses again.
    if (away.Dot(ahead) <= kRunningAwayDot && GetState() == kRun)
    {
        StartGroundFollowing();
        return;
    }
    // A hooker always tries to flee first; others skip the attempt one time in five and turn back.
    if ((hooker != 0 || RandomInt15() % 5 != 0) && Flee())
        return;
    Cower(threat);
}

void qxAmbientPed::ReactToDamage()
{
    if (!IsAlive() || GetType() == nullptr)
        return;
    if (qxPedShared* const shared = Services().shared; shared != nullptr && shared->soundCooldown < 0.0f)
    {
        PlayCooledSound(GetType()->hitSounds);
        // The cooldown is shared, so a blow that hurts several pedestrians at once doesn't make
        // them all cry out together.
        shared->soundCooldown = RandomFloat(0.1f, 0.2f);
    }
    if (RandomInt15() % 5 != 0 && Flee())
        return;
    Cower(threatPosition);
}

void qxAmbientPed::OnDamage(const qxDamageMessage& damage, const qxMessageContext& context)
{
    // The base handles the hit first, so that ReactToDamage judges the state the hit left behind.
    qxSmartPed::OnDamage(damage, context);
    ReactToDamage();
}

void qxAmbientPed::OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext& context)
{
    qxSmartPed::OnExtDamage(hit, context);
    ReactToDamage();
}

qxHookerPed::qxHookerPed(const qxPedServices& services, qxPedType* type) : qxAmbientPed(services)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnHookerSceneAdd);
    QX_ON_MESSAGE(OnOcclusionData);
    QX_ON_MESSAGE(OnOcclusionRender);
    qxAmbientPed::SetType(type);
    if (type != nullptr)
    {
        for (const qxPedType::Animation show : {qxPedType::kShow1, qxPedType::kShow2})
        {
            if (type->GetAnimation(show) != nullptr)
                GetSkeleton()->AddAnimation(type->GetAnimation(show));
        }
    }
    health = maxHealth = kHealth;
    hooker = 1;
}

void qxHookerPed::Place(qxEntityManager& scene, const qxVector3& a, const qxVector3& b)
{
    endA.position = a;
    endB.position = b;
    // The path nodes are members of this object, so it must stay at the same address while these
    // pointers are in use.
    fromNode = &endA;
    toNode = &endB;
    storedPosition = a;
    const qxVector3 facing = Horizontal(b - a);
    storedRotation = facing.LengthSq() > 0.0f ? PedFacingAlong(facing * (1.0f / facing.Length())) : qxQuaternion();
    SetPosition(storedPosition);
    SetOrientation(storedRotation);
    scene.AddObject(this);
}

void qxHookerPed::StartShow()
{
    if (GetType() == nullptr)
        return;
    const qxAnimation* show = GetType()->GetAnimation(RandomInt15() % 2 == 0 ? qxPedType::kShow1 : qxPedType::kShow2);
    if (show == nullptr)
        return;
    // The random starting point keeps hookers showing the same animation from moving in step.
    GetSkeleton()->PlayAnimation(show, RandomFloat(0.0f, show->GetLength(true)), -1, kShowFade, 1.0f);
}

void qxHookerPed::OnHookerSceneAdd()
{
    OnSceneAdd();
    SetState(kShow);
    StartShow();
}

// She stays in the scene, so OnSceneAdd doesn't run again and the contact timer and flight count
// are renewed here as well.
void qxHookerPed::OnGameReset()
{
    SetPosition(storedPosition);
    SetOrientation(storedRotation);
    GetBox().Enable();
    health = maxHealth = kHealth;
    velocity = {};
    verticalSpeed = 0.0f;
    SetState(kShow);
    contactTimer = RandomFloat(-1.0f, 0.0f);
    fleeCount = 0;
    StopGroundFollowing();
    StartShow();
}

void qxHookerPed::OnOcclusionData(qxOcclusionDataPayload& data, const qxMessageContext&)
{
    if (GetType() == nullptr)
        return;
    data.centre = {};
    data.halfExtents = GetType()->size;
    // The stored pose is reported, so the answer stays the same wherever a flight has taken her.
    data.matrix = qxMatrix(storedRotation, storedPosition);
    data.weight = kOcclusionWeight;
}

void qxHookerPed::OnOcclusionRender(const qxOcclusionRenderPayload& occlusion, const qxMessageContext&)
{
    if (GetType() == nullptr || Services().unitBox == nullptr)
        return;
    qxMatrix box;
    // OnOcclusionData gives the same size as half extents, so the box is scaled by twice that: a
    // half extent of 4 becomes 8. Scaling comes before the pose, which keeps it along her own
    // axes.
    box.Scale(GetType()->size * 2.0f);
    box = box * qxMatrix(GetOrientation(), GetBox().GetPosition());
    Services().unitBox->Render(box, occlusion.phase, 0);
}

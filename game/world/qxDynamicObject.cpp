// Named objects: the extension chain, their answers to the visibility grid and the physics, being knocked
// loose, and the update of the loose ones.
#include "world/qxDynamicObject.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxLog.h"
#include "base/qxQuaternion.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxMessageIds.h"
#include "effects/qxGameMessages.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorld.h"
#include "world/qxWorldGeometry.h"
#include "world/qxWorldHost.h"
#include "world/qxWorldModel.h"
#include "world/qxWorldRender.h"

#include <algorithm>

namespace
{

constexpr float kWaterSoundNear = 100.0f;
constexpr float kWaterSoundFar = 250.0f;
constexpr float kFallStart = 0.0001f;

// Tolerates a null renderer and can itself return null, so callers test the result before using
// it.
qxWorldHost* HostOf(qxWorldRender* render)
{
    return render != nullptr ? render->GetWorld().GetLinks().host : nullptr;
}

} // namespace

// The visibility and occlusion handlers registered here serve every kind; for kFixed they pass the
// message on to the base class's handlers by an explicit call.
qxDynamicObject::qxDynamicObject()
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxOcclusionDataPayload::kMessageId, OnOcclusionDataDynamic);
    QX_REGISTER_MESSAGE(qxVisTestPayload::kMessageId, OnVisTestDynamic);
    QX_REGISTER_MESSAGE(qxOcclusionRenderPayload::kMessageId, OnOcclusionRenderDynamic);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    QX_REGISTER_MESSAGE(qxCollision, OnCollision);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
}

qxDynamicObject::~qxDynamicObject()
{
    // The body's geom is box, a member of this object, so the link is cut while both still exist.
    if (body != nullptr)
        body->AttachGeom(nullptr);
}

void qxDynamicObject::AddExtension(qxObjectExtension* extension)
{
    if (extension == nullptr)
        return;
    if (m_chain == nullptr)
    {
        m_chain = extension;
        return;
    }
    // Only the head is asked whether it is chainable. The new extension is not, so a non-chainable
    // one is accepted here.
    if (m_chain->IsChainable())
    {
        qxObjectExtension::AppendChain(m_chain, extension);
        return;
    }
    if (!extension->IsChainable())
    {
        LogInfo("Extension loop not possible!!");
        return;
    }
    // The arguments are swapped compared with the append above: the old head cannot have anything
    // behind it, so it is hung behind the new extension, which then becomes the head.
    qxObjectExtension::AppendChain(extension, m_chain);
    m_chain = extension;
}

qxVector3 qxDynamicObject::GetPosition() const
{
    return body != nullptr ? body->GetPosition() : position;
}

qxQuaternion qxDynamicObject::GetOrientation() const
{
    return body != nullptr ? body->GetOrientation() : orientation;
}

// While a body exists the stored position is left untouched. It therefore still holds the object's
// place, which Reset and the distance test in UpdateActive rely on.
void qxDynamicObject::SetPosition(const qxVector3& value)
{
    if (body != nullptr)
        body->SetPosition(value);
    else
        position = value;
}

void qxDynamicObject::SetOrientation(const qxQuaternion& value)
{
    if (body != nullptr)
        body->SetOrientation(value);
    else
        orientation = value;
}

float qxDynamicObject::GetFarDistance() const
{
    qxWorldHost* const host = HostOf(render);
    const qxCamera* const camera = host != nullptr ? host->GetViewCamera() : nullptr;
    // Without a camera or model the distance is 0, so UpdateActive's comparisons count anything
    // not exactly at the eye as beyond reach.
    if (camera == nullptr || model == nullptr)
        return 0.0f;
    // Class 0 uses the camera's full far distance, classes 1 to 3 the derived distances 0 to 2. A
    // class of 5 is clamped to 3 and gives 1.25 times derived distance 2.
    const int32_t detail = std::clamp(model->detailClass, 0, 3);
    return kFarFactor * (detail == 0 ? camera->GetFar() : camera->GetDerivedDistance(detail - 1));
}

// Does not take the object off the renderer's active list; UpdateActive erases the entry itself
// after calling this.
void qxDynamicObject::Reset()
{
    if (body != nullptr)
    {
        // The geom is detached and the body put to sleep before it enters the pool, so an idle
        // body neither moves nor refers to this object's box.
        body->AttachGeom(nullptr);
        body->Disable();
        if (render != nullptr)
            render->GetIdleBodies().push_back(std::move(body));
        // Without a renderer there is no pool and this destroys the body; after the move above it
        // has nothing left to do.
        body.reset();
    }
    // The placement as loaded: transform and world box from it.
    Place(position, orientation);
    if (model != nullptr)
        box.SetPosition(model->box.centre.TransformPoint(GetPlacement()));
    box.SetOrientation(orientation);
    if (render != nullptr)
        render->GetWorld().GetVisibilityGrid().RemoveVisTested(this);
    // Nothing else in this class clears the flag, so an object that went far stays undrawn until
    // it is reset.
    far = 0;
    fallTime = 0.0f;
}

void qxDynamicObject::OnGameReset()
{
    Reset();
}

void qxDynamicObject::OnVisTestDynamic(qxVisTestPayload& test, const qxMessageContext& context)
{
    if (test.styleId != 0 && physicsKind == kWater)
    {
        test.visible = 0;
        return;
    }
    qxWorldHost* const host = HostOf(render);
    // The view camera is checked for null first, so that a test without a camera cannot match a
    // missing view camera and count as the main view.
    const bool mainView = host != nullptr && host->GetViewCamera() != nullptr && test.camera == host->GetViewCamera();
    if (physicsKind == kFixed)
    {
        // A fixed lamp or traffic light still shows its flares and glows in the main view.
        OnVisTest(test, context);
        if (test.visible != 0 && m_chain != nullptr && mainView)
            qxObjectExtension::RenderChain(m_chain);
        return;
    }
    if (hidden != 0 || far != 0 || model == nullptr || test.camera == nullptr)
    {
        test.visible = 0;
        return;
    }
    qxBox culled = worldBox;
    // The box is enlarged so that a decal still in view keeps its object drawn. A box centred at
    // (0, 100, 0) with half extents (50, 100, 50) becomes centre (0, 50, 0) with half extents
    // (275, 150, 275): 225 more on each side, 100 more below, nothing above.
    if (hasGroundDecal != 0)
    {
        qxVector3 low = culled.centre - culled.halfExtents;
        qxVector3 high = culled.centre + culled.halfExtents;
        low.x -= kDecalWidening;
        low.z -= kDecalWidening;
        high.x += kDecalWidening;
        high.z += kDecalWidening;
        low.y -= kDecalDepth;
        culled = {(low + high) * 0.5f, (high - low) * 0.5f};
    }
    if (!test.camera->frustum.IntersectsBox(culled))
    {
        test.visible = 0;
        return;
    }
    JoinDrawLists(test);
    if (m_chain != nullptr && mainView)
        qxObjectExtension::RenderChain(m_chain);
}

void qxDynamicObject::OnOcclusionDataDynamic(qxOcclusionDataPayload& data, const qxMessageContext& context)
{
    // The payload is left as it came, so a hidden object contributes no occluder data of its own.
    if (hidden != 0)
        return;
    if (physicsKind == kFixed)
    {
        OnOcclusionData(data, context);
        return;
    }
    const qxBox modelBox = model != nullptr ? model->box : qxBox{};
    data.centre = modelBox.centre;
    data.halfExtents = modelBox.halfExtents;
    data.matrix = GetPlacement();
    data.weight = kOccluderWeight;
}

void qxDynamicObject::OnOcclusionRenderDynamic(const qxOcclusionRenderPayload& occlusion,
                                               const qxMessageContext& context)
{
    if (physicsKind == kFixed)
    {
        OnOcclusionRender(occlusion, context);
        return;
    }
    qxWorldHost* const host = HostOf(render);
    qxMeshInstance* const unitBox = host != nullptr ? host->GetCityUnitBox() : nullptr;
    if (unitBox == nullptr || model == nullptr)
        return;
    const qxMatrix rotation(GetOrientation(), qxVector3{});
    qxMatrix placement = rotation;
    // The model box need not be centred on the object's origin, so its centre is turned with the
    // object before the position is added.
    const qxVector3 at = GetPosition() + model->box.centre.TransformPoint(rotation);
    placement.m[3][0] = at.x;
    placement.m[3][1] = at.y;
    placement.m[3][2] = at.z;
    qxMatrix scale;
    // Half extents are doubled to full edge lengths: 40 becomes a scale of 80. The scale stands
    // first in the product below, so it acts along the box's own axes before rotation.
    scale.Scale(model->box.halfExtents * 2.0f);
    unitBox->Render(scale * placement, occlusion.phase, 0);
}

void qxDynamicObject::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    cull.collide = hidden != 0 ? 0 : 1;
}

void qxDynamicObject::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    contact.surface.mu = 0.0f;
    contact.surface.mu2 = 0.0f;
    if (carContact != 0 && contact.other != nullptr && (contact.other->GetCategoryBits() & kCarCategory) != 0)
        contact.myBodyOnly = 1;
}

void qxDynamicObject::OnCollision(qxCollisionPayload& collision, const qxMessageContext&)
{
    if (collision.other == nullptr)
        return;
    switch (physicsKind)
    {
    case kWater:
        TouchWater(*collision.other);
        return;
    case kLeaves:
        // A fallTime of zero means not yet touched. Starting at a tiny non-zero value makes later
        // touches fail this test, so the leaves enter the active list only once.
        if (fallTime == 0.0f && render != nullptr)
        {
            fallTime = kFallStart;
            render->GetActiveObjects().push_back(this);
        }
        collision.keep = 0;
        return;
    case kLoose:
    case kLooseNoMesh:
        // The combined mask is 0x2C8: category 0x40 knocks the object loose, 0x10 does not. The
        // body test keeps an object that is already loose from taking a second body.
        if (body == nullptr && (collision.other->GetCategoryBits() & (kCarCategory | kKnockCategories)) != 0)
            KnockLoose();
        return;
    default:
        return;
    }
}

void qxDynamicObject::TouchWater(qxPhysicsObject& other)
{
    qxMessageReceiver* const owner = other.GetOwner(0);
    qxWorldHost* const host = HostOf(render);
    if (owner == nullptr || host == nullptr)
        return;
    // A network client leaves respawning to the host.
    if (host->IsJoinedToHost())
        return;
    qxRespawnMessage respawn;
    owner->Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    qxEngine* const engine = render->GetWorld().GetLinks().engine;
    if (qxAudioDevice* const audio = engine != nullptr ? engine->GetAudioDevice() : nullptr)
        audio->PlaySound3D(u"Plons.WAV", other.GetPosition(), kWaterSoundNear, kWaterSoundFar,
                           audio->Volumes().effects.GetVolume(), nullptr);
}

void qxDynamicObject::KnockLoose()
{
    // Without a model there is no box to take offset and inertia from, so the object stays
    // standing.
    if (render == nullptr || model == nullptr)
        return;
    if (m_chain != nullptr)
        qxObjectExtension::HitChain(m_chain, position);
    std::vector<std::unique_ptr<qxOffsetRigidBody>>& pool = render->GetIdleBodies();
    qxPhysicsWorld& physics = render->GetWorld().GetPhysicsWorld();
    if (!pool.empty())
    {
        body = std::move(pool.back());
        pool.pop_back();
        // A pooled body may still carry the speed it had with its previous object.
        body->SetLinearVelocity({});
        body->SetAngularVelocity({});
    }
    else
        body = std::make_unique<qxOffsetRigidBody>(physics);
    body->AttachGeom(&box);
    body->SetMass(kMass);
    body->SetOffset(model->box.centre);
    body->SetOrientation(orientation);
    body->SetPosition(position);
    const qxVector3& h = model->box.halfExtents;
    // Very thin objects get a minimum thickness for the inertia only: half extents (2, 60, 2)
    // count as (5, 60, 5), while the collision box keeps its size.
    body->SetBoxInertia({std::max(h.x, kMinInertiaHalfExtent), std::max(h.y, kMinInertiaHalfExtent),
                         std::max(h.z, kMinInertiaHalfExtent)});
    // A body from the pool was put to sleep there.
    body->Enable();
    restTime = 0.0f;
    render->GetActiveObjects().push_back(this);

    int32_t& depth = render->GetRecollisionDepth();
    qxPhysicsSpace* const space = render->GetWorld().GetObjectSpace();
    // Neighbours hit by this probe can be knocked loose in turn and re-enter this method. The
    // counter belongs to the renderer and is shared by the nested calls: depths 0, 1 and 2 probe,
    // and an object knocked loose at depth 3 moves without probing further. The body is already
    // set here, so re-entry for this same object is stopped in OnCollision.
    if (depth < kMaxRecollisionDepth && space != nullptr)
    {
        box.SetProbe(true);
        ++depth;
        qxPhysicsWorld::CollidePair(&physics, box, *space);
        --depth;
        box.SetProbe(false);
    }
    render->GetWorld().GetVisibilityGrid().AddVisTested(this);
}

void qxDynamicObject::UpdateLoose(float step)
{
    transform = qxMatrix(GetOrientation(), GetPosition()).Transposed();
    qxWorld& world = render->GetWorld();
    if (physicsKind != kLooseNoMesh && world.GetWorldGeometry() != nullptr)
        qxPhysicsWorld::CollidePair(&world.GetPhysicsWorld(), box, *world.GetWorldGeometry());
    if (body == nullptr)
        return;
    // The limit is a squared speed, 250, or about 15.8 units per second. With steps of 0.25 the
    // timer reaches 0.75 at the third slow step, which is not yet over the limit, and the body
    // sleeps at the fourth. One faster step restarts the count.
    if (body->GetLinearVelocity().LengthSq() < kRestSpeedSq)
    {
        restTime += step;
        if (restTime > kRestSeconds)
        {
            body->Disable();
            restTime = 0.0f;
        }
    }
    else
        restTime = 0.0f;
}

void qxDynamicObject::UpdateActive(qxWorldRender& render, float step)
{
    std::vector<qxDynamicObject*>& active = render.GetActiveObjects();
    qxWorldHost* const host = render.GetWorld().GetLinks().host;
    const qxCamera* const camera = host != nullptr ? host->GetViewCamera() : nullptr;
    // Walks by index because entries are erased on the way; an append during the loop would also
    // leave the index valid.
    for (size_t i = 0; i < active.size();)
    {
        qxDynamicObject& object = *active[i];
        // Leaves only have their timer advanced; they skip the distance tests and stay in the
        // list.
        if (object.physicsKind == kLeaves)
        {
            object.fallTime += step;
            ++i;
            continue;
        }
        if (object.body != nullptr && object.body->IsEnabled())
            object.UpdateLoose(step);
        if (camera == nullptr)
        {
            ++i;
            continue;
        }
        const float reach = object.GetFarDistance();
        const float reachSq = reach * reach;
        const qxVector3& eye = camera->frustum.position;
        // This measures where the object is now, the next test where it belongs. With a reach of
        // 1000, an object lying 1200 away whose place is 900 away is put to sleep and no longer
        // drawn, but returns only once its place is also more than 1000 away, so it is not seen
        // reappearing there.
        if (object.hidden == 0 && (object.worldBox.centre - eye).LengthSq() > reachSq)
        {
            object.far = 1;
            if (object.body != nullptr)
                object.body->Disable();
        }
        if (object.far != 0 && (object.position - eye).LengthSq() > reachSq)
        {
            object.Reset();
            // The next entry moves into this slot, so the index must not advance.
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

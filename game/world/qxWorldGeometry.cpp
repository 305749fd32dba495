// The city's collision surface: its messages, the decal culling and "SHOWCOLLISION".
#include "world/qxWorldGeometry.h"

#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "core/qxEngine.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVideoDevice.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxFire.h"
#include "physics/qxContactJoint.h"
#include "physics/qxPhysicsMessages.h"
#include "render/qxCamera.h"
#include "world/qxWorldGlobals.h"
#include "world/qxWorldHost.h"

#include <algorithm>
#include <cmath>

namespace
{

// Reacts to what strikes, touches or marks the city's mesh. The constructor binds each message to
// its handler and makes this object the owner of both the mesh and the safety plane, so
// OnCollision has to check which of the two was touched. OnDecalLaid gathers ids that CullDecals
// later submits or prunes, and OnPhysicsForce sums impulses per body until FlushForces empties the
// list.
constexpr uint32_t kMeshCategory = 1;
constexpr uint32_t kPlaneCategory = 16;
constexpr uint32_t kPlaneCollide = 0x1600;
constexpr float kFireOffset = 15.0f;
constexpr float kFireLifetime = 3.0f;
// Impulse per unit of force and step, as the contact-force list keeps it.
constexpr float kImpulseScale = 0.00006666667f;
constexpr int32_t kForceFlushFrames = 10;

// Takes normal.Dot(point) - d as the distance inside a plane, so the margin is a true length only
// for unit normals. With margin 10, a point 9 outside a plane still passes and one exactly 10
// outside fails.
bool InsideAllPlanes(const qxFrustum& frustum, const qxVector3& point, float margin)
{
    for (const qxFrustumPlane& plane : frustum.planes)
    {
        if (!(plane.normal.Dot(point) - plane.d > -margin))
            return false;
    }
    return true;
}

} // namespace

qxWorldGeometry::qxWorldGeometry(qxWorldHost& host, qxWorldGlobals& globals, qxEngine& engine)
    : m_host(host), m_globals(globals), m_engine(engine), m_safetyPlane(0.0f, 1.0f, 0.0f, kSafetyPlaneY),
      m_showCollision(*this)
{
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxExtDamageMessage::kMessageId, OnExtDamage);
    QX_REGISTER_MESSAGE(qxCollision, OnCollision);
    QX_REGISTER_MESSAGE(qxPhysicsForce, OnPhysicsForce);
    QX_REGISTER_MESSAGE(qxDecalLaidPayload::kMessageId, OnDecalLaid);
    SetCategoryBits(kMeshCategory);
    SetCollideBits(0);
    SetOwner(this);
    m_safetyPlane.SetCategoryBits(kPlaneCategory);
    m_safetyPlane.SetCollideBits(kPlaneCollide);
    m_safetyPlane.SetProbe(true);
    m_safetyPlane.SetOwner(this);
    // The host gets a plain pointer to a member, so the command is valid only while this object
    // lives.
    host.AddCityCommand(&m_showCollision);
}

qxWorldGeometry::~qxWorldGeometry() = default;

void qxWorldGeometry::ShowCollisionCommand::Execute(const qxString&)
{
    uint8_t& show = m_owner.m_globals.showCollision;
    // The flag lives in the globals, where OnRender reads it and Reset clears it; the counts below
    // are logged on switching off as well as on.
    show = show != 0 ? 0 : 1;
    LogPrint("VertexCount = %d", static_cast<int32_t>(m_owner.GetVertices().size()));
    LogPrint("TriangleCount = %d", static_cast<int32_t>(m_owner.GetTriangles().size()));
}

void qxWorldGeometry::CullDecals(const qxCamera& camera)
{
    qxDecalRenderer* const decals = m_host.GetCityDecals();
    if (decals == nullptr)
        return;
    const float reach = camera.GetDerivedDistance(1) + kDecalMargin;
    for (size_t i = 0; i < m_decalIds.size();)
    {
        qxDecal* const decal = decals->GetDecal(m_decalIds[i]);
        if (decal == nullptr)
        {
            // Erasing moves the next id into slot i, so i must stay where it is or that id would
            // be skipped.
            m_decalIds.erase(m_decalIds.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const qxVector3& corner = decal->corners[0];
        // Squared lengths are compared to spare a root; a corner exactly at the reach still counts
        // as near.
        const bool near = !(reach * reach < (corner - camera.frustum.position).LengthSq());
        // One corner stands for the whole decal, and the margin keeps a decal whose corner lies
        // just outside the view from vanishing.
        if (near && InsideAllPlanes(camera.frustum, corner, kDecalMargin))
            decal->Submit();
        ++i;
    }
}

void qxWorldGeometry::FlushForces()
{
    // Clears on counter values 0, 10, 20 and so on; between those, impulses of several frames add
    // up in the same records.
    if (m_engine.GetFrameCounter() % kForceFlushFrames == 0)
        m_forces.clear();
}

void qxWorldGeometry::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (m_globals.showCollision == 0 || render.pass != kDebugPass || render.camera == nullptr)
        return;
    const std::vector<qxVector3>& vertices = GetVertices();
    qxVideoDevice& video = *m_engine.GetVideoDevice();
    const qxColor white(1.0f, 1.0f, 1.0f, 1.0f);
    for (const qxTriMeshTriangle& triangle : GetTriangles())
    {
        // The indices were checked against the vertices when the mesh was loaded.
        const qxVector3& a = vertices[static_cast<size_t>(triangle.index[0])];
        const qxVector3& b = vertices[static_cast<size_t>(triangle.index[1])];
        const qxVector3& c = vertices[static_cast<size_t>(triangle.index[2])];
        const qxVector3 middle = (a + b + c) * (1.0f / 3.0f);
        // The sphere around the centroid reaches the farthest corner, so a triangle with all
        // corners out of view can still be drawn when it crosses it. Corners (0,0,0), (3,0,0),
        // (0,3,0) give middle (1,1,0), squared distances 2, 5, 5 and a radius of about 2.24.
        const float radius =
            std::sqrt(std::max({(a - middle).LengthSq(), (b - middle).LengthSq(), (c - middle).LengthSq()}));
        if (!InsideAllPlanes(render.camera->frustum, middle, radius))
            continue;
        video.DrawLine(a, b, white);
        video.DrawLine(b, c, white);
        video.DrawLine(c, a, white);
    }
}

void qxWorldGeometry::OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext&)
{
    if (hit.damage.kind != 0)
        return;
    // Lets about one in 32 hits of damage kind 0 through.
    if (RandomInt15() % 32 != 0)
        return;
    const qxCamera* const camera = m_host.GetViewCamera();
    if (camera == nullptr)
        return;
    if ((camera->frustum.position - hit.hitPoint).LengthSq() < kFireDistance * kFireDistance)
        m_host.GetCityFires().Spawn(0, 0, hit.hitPoint + hit.hitDirection * kFireOffset, kFireLifetime, 0.0f);
}

void qxWorldGeometry::OnCollision(const qxCollisionPayload& collision, const qxMessageContext&)
{
    // Contacts of the mesh end here; touching the plane is what kills.
    if (collision.self != &m_safetyPlane || collision.other == nullptr)
        return;
    qxMessageReceiver* const victim = collision.other->GetOwner(0);
    if (victim == nullptr)
        return;
    qxDamageMessage damage;
    damage.amount = kKillDamage;
    damage.kind = kKillDamageKind;
    damage.forced = 1;
    // The payload is a local, so its address must not be kept after Handle returns.
    victim->Handle(qxDamageMessage::kMessageId, &damage, static_cast<int32_t>(sizeof damage), 0);
}

void qxWorldGeometry::OnPhysicsForce(const qxPhysicsForcePayload& force, const qxMessageContext&)
{
    if (force.joint == nullptr)
        return;
    // The joint lists the moving body first; the city's mesh has none, so the body is the other side's.
    const bool meshFirst = force.joint->GetGeomA() == this;
    // Body and geom are both taken from the side that is not the city, so the record's owner and
    // body belong together.
    qxRigidBody* const body = meshFirst ? force.joint->GetBodyB() : force.joint->GetBodyA();
    const qxPhysicsObject* const geom = meshFirst ? force.joint->GetGeomB() : force.joint->GetGeomA();
    qxMessageReceiver* const owner = body != nullptr && geom != nullptr ? geom->GetOwner(0) : nullptr;
    if (owner == nullptr)
        return;
    // One record per body: further contacts and steps add to it instead of growing the list.
    auto record =
        std::find_if(m_forces.begin(), m_forces.end(), [body](const ContactForce& f) { return f.body == body; });
    if (record == m_forces.end())
        record = m_forces.insert(m_forces.end(), {owner->GetHandle(), body, {}});
    // A force of 15000 over a step of 1/75 s adds 15000 x 0.0000666667 / 75, about 0.0133.
    record->impulse += force.forceA * (force.step * kImpulseScale);
}

void qxWorldGeometry::OnDecalLaid(const qxDecalLaidPayload& laid, const qxMessageContext&)
{
    // Ids are kept rather than pointers, so a decal that is gone shows up as a null lookup in
    // CullDecals.
    m_decalIds.push_back(laid.decal);
}

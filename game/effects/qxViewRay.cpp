// qxViewRay: placement, the casts and the contact bookkeeping.
#include "effects/qxViewRay.h"

#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsRay.h"
#include "physics/qxPhysicsWorld.h"

// Casts a single probe ray against chosen geometry and keeps the nearest contact. Each cast calls
// Begin to clear the last result, then Collide for each geometry; the contacts come back through
// OnContact while CollidePair runs, so the result can be read straight afterwards. Set must have
// placed the ray before a cast.
qxViewRay::qxViewRay() : m_ray(std::make_unique<qxPhysicsRay>(kDefaultLength))
{
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    m_ray->SetOneWay(true);
    m_ray->SetProbe(true);
    m_ray->SetCategoryBits(kCategory);
    m_ray->SetCollideBits(0xFFFFFFFFu);
    m_ray->SetOwner(this);
}

qxViewRay::~qxViewRay()
{
    m_ray->SetOwner(nullptr);
}

void qxViewRay::SetScene(qxPhysicsWorld* physics, qxPhysicsObject* worldGeometry, qxPhysicsObject* namedObjects)
{
    m_physics = physics;
    m_worldGeometry = worldGeometry;
    m_namedObjects = namedObjects;
}

void qxViewRay::Set(const qxVector3& origin, const qxVector3& direction)
{
    m_ray->Set(origin, direction);
}

void qxViewRay::Begin(float length)
{
    m_nearestGeometry = nullptr;
    // Point and normal keep their old values, so they mean something only while the depth is below
    // kNoHit.
    m_nearestDepth = kNoHit;
    m_ray->SetRadius(length);
    m_ray->SetParams(false, false);
}

void qxViewRay::Collide(qxPhysicsObject* other)
{
    if (other != nullptr)
        qxPhysicsWorld::CollidePair(m_physics, *m_ray, *other);
}

bool qxViewRay::CastWorld(float length, qxVector3& point)
{
    Begin(length);
    Collide(m_worldGeometry);
    // The exact comparison is sound: the depth is either this very constant or a contact's smaller
    // value.
    if (m_nearestDepth == kNoHit)
        return false;
    point = m_nearestPoint;
    return true;
}

bool qxViewRay::TestLineOfSight(bool alsoWorldObjects, float length)
{
    Begin(length);
    Collide(m_worldGeometry);
    if (alsoWorldObjects)
        Collide(m_namedObjects);
    if (target != nullptr)
    {
        Collide(target);
        // A wall at depth 40 before a target at 60 stays the nearest, giving false. At equal depth
        // the wall also wins, because the target is collided last and OnContact wants a strictly
        // smaller depth.
        return m_nearestGeometry == target;
    }
    return m_nearestDepth != kNoHit;
}

void qxViewRay::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    // Without the null check, a null partner would match an unset `ignored` and be culled.
    cull.collide = cull.other != nullptr && cull.other == ignored ? 0 : 1;
}

void qxViewRay::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    // A sensor: the partner never hears of the ray, and no joint is made.
    contact.keep = 0;
    if (contact.depth >= m_nearestDepth)
        return;
    m_nearestGeometry = contact.other;
    m_nearestPoint = contact.position;
    m_nearestNormal = contact.normal;
    m_nearestDepth = contact.depth;
}

// qxSpawner: the spawners' saved fields, in file order, ahead of the qxTrigger part.
#include "script/actions/qxSpawner.h"

#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "script/machinery/qxDumpFields.h"

// The order of these calls is the layout of the saved data, so a field moved or inserted here
// shifts the reading of every one after it, the qxTrigger part included.
void qxSpawner::Transfer(qxDumpFields& fields)
{
    fields.RefList(zoneTriggers);
    fields.Float(spawnInDistance);
    fields.Float(spawnOutDistance);
    fields.Float(removeDistance);
    fields.Int(count);
    fields.Int(type);
    fields.Byte(fullStart);
    fields.Byte(instantEmpty);
    qxTrigger::Transfer(fields);
}

std::unique_ptr<qxPhysicsSphere> qxSpawner::MakeProbe(uint32_t collideBits)
{
    auto probe = std::make_unique<qxPhysicsSphere>(1.0f);
    probe->SetOneWay(true);
    probe->SetProbe(true);
    probe->SetCategoryBits(0);
    probe->SetCollideBits(collideBits);
    probe->SetOwner(this);
    return probe;
}

bool qxSpawner::IsSpotFree(qxPhysicsWorld& physics, qxPhysicsSphere& probe, const qxVector3& point, float radius,
                           const int32_t& overlaps)
{
    probe.SetRadius(radius);
    probe.SetPosition(point);
    // The overlaps reference is the counter that the owner's cull handler raises while
    // CollideObject runs, so it must not become a copy. Comparing with the earlier count spares a
    // reset: 3 before and 5 after means two overlaps, so the spot is taken.
    const int32_t before = overlaps;
    physics.CollideObject(probe);
    return overlaps == before;
}

void qxSpawner::CountProbeContact(qxCollisionCullPayload& cull, int32_t& overlaps)
{
    // Must be given the same counter that IsSpotFree watches.
    ++overlaps;
    // Counting is all the probe does: it never makes contacts.
    cull.collide = 0;
}

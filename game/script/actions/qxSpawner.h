// qxSpawner: what the traffic and pedestrian spawners share: their zones, distances and counts, in one saved
// form. Each spawner sets its own distances.
// Both probe a spot for free space with a sphere of their own before they put something there.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxPhysicsSphere;
class qxPhysicsWorld;
struct qxCollisionCullPayload;
struct qxVector3;

class qxSpawner : public qxTrigger
{
  public:
    // Triggers whose reported entities are the zones.
    std::vector<int32_t> zoneTriggers;
    // The outer ring's radius.
    float spawnInDistance = 0.0f;
    // The inner ring's radius.
    float spawnOutDistance = 0.0f;
    // What lies this close to a zone stays.
    float removeDistance = 0.0f;
    // The pool's size and how many are kept in the world.
    int32_t count = 64;
    // Edited and kept; the spawners do not use it.
    int32_t type = 0;
    // Fill the world at once when started.
    uint8_t fullStart = 1;
    // Edited and kept; the spawners do not use it.
    uint8_t instantEmpty = 1;

  protected:
    qxSpawner(qxScriptServices* services, float spawnIn, float spawnOut, float remove)
        : qxTrigger(services), spawnInDistance(spawnIn), spawnOutDistance(spawnOut), removeDistance(remove)
    {
    }

    void Transfer(qxDumpFields& fields) override;

    // A sensor that pushes nothing and looks only for what the collide bits name (its own category matches
    // nothing): one-way, category 0, owned by the spawner, radius 1, in no space.
    std::unique_ptr<qxPhysicsSphere> MakeProbe(uint32_t collideBits);
    // The probe at the point with the radius, collided with the world's space by hand: whether it met nothing.
    // The owner's qxCollisionCull handler counts into overlaps (CountProbeContact).
    static bool IsSpotFree(qxPhysicsWorld& physics, qxPhysicsSphere& probe, const qxVector3& point, float radius,
                           const int32_t& overlaps);
    // The owner's qxCollisionCull: one more overlap, and no contact (the collide byte cleared).
    static void CountProbeContact(qxCollisionCullPayload& cull, int32_t& overlaps);
};

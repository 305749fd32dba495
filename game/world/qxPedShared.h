// qxPedShared: the city keeps it for as long as it lives, so that it outlives the hookers its loader places.
#pragma once

#include <cstdint>
#include <memory>

class qxPhysicsRay;
struct qxDecalBatch;

// The state every pedestrian shares: one per game world, made before the first pedestrian and kept until the
// last one is gone.
class qxPedShared
{
  public:
    // The blood ray goes into no space: it is collided with the world's space by hand.
    qxPedShared();
    ~qxPedShared();
    qxPedShared(const qxPedShared&) = delete;
    qxPedShared& operator=(const qxPedShared&) = delete;

    // Scream, pray, hit and die sounds play only while it is below 0 (seconds).
    float soundCooldown = 0.0f;
    // The engine frame whose update last counted the cooldown down.
    int32_t cooldownFrame = -1;
    std::unique_ptr<qxPhysicsRay> bloodRay;
    // Walk-node draws left to the crowd's searches for a destination in the engine frame searchFrame.
    int32_t searchTriesLeft = 0;
    int32_t searchFrame = -1;
    // Null until the first pedestrian gets its type (the decal renderer owns it).
    qxDecalBatch* shadowBatch = nullptr;
};

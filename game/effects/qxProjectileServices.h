// What the thrown and guided projectiles (grenades, mines, missiles, rockets) use from the game: the physics
// world their spheres join, the smoke puffs, the audio device, the video device with the parameter block their
// meshes take as parent, and the explosion they end in. Any may be null or empty (tests leave out what they do
// not look at); all outlive the pools. Also the checks their Spawn functions share.
#pragma once

#include "base/qxVector3.h"
#include "core/qxEntityManager.h"
#include "effects/qxProjectileSpawn.h"

#include <cstdint>
#include <functional>

class qxAudioDevice;
class qxParticleGroup;
class qxPhysicsWorld;
class qxShaderParams;
class qxVideoDevice;

// An explosion of the kind (qxExplosionRocket, ...) caused by the attacker (a handle, 0 for none) at the point
// on a surface of the normal; with a hit handle, it stays with that entity.
using qxProjectileExplode = std::function<void(int32_t attacker, const qxVector3& position, const qxVector3& normal,
                                               int32_t kind, int32_t hit)>;

struct qxProjectileServices
{
    qxPhysicsWorld* physics = nullptr;
    qxParticleGroup* smoke = nullptr;
    qxAudioDevice* audio = nullptr;
    qxVideoDevice* video = nullptr;
    qxShaderParams* params = nullptr;
    qxProjectileExplode explode;
};

// Seconds: the longest fuse or fuel a spawn may ask for. The game's own are about 1 and 5 seconds.
inline constexpr float kMaxSpawnFuse = 60.0f;

// A fuse usable by an update loop: not-a-number and negative become 0 (the object goes off at its first
// update), long ones kMaxSpawnFuse.
inline float ClampSpawnFuse(float seconds)
{
    if (!(seconds > 0.0f))
        return 0.0f;
    return seconds < kMaxSpawnFuse ? seconds : kMaxSpawnFuse;
}

// A velocity whose components are finite, its length cut to the largest spawn speed; false for one with a
// non-finite or huge component.
inline bool SanitizeSpawnVelocity(qxVector3& velocity)
{
    if (!IsSaneSpawnPoint(velocity))
        return false;
    const float speed = velocity.Length();
    const float allowed = ClampSpawnSpeed(speed);
    if (speed > allowed)
        velocity = velocity * (allowed / speed);
    return true;
}

// The attacker's handle when that entity is still registered, else 0: a projectile whose shooter is gone
// still damages, with no attacker.
inline int32_t LiveAttacker(qxEntityManager* manager, int32_t handle)
{
    return manager != nullptr && handle != 0 && manager->FindObjectByHandle(handle) != nullptr ? handle : 0;
}

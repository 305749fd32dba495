// qxBouncingProjectile: what grenades and mines share. Each is a small sphere on a rigid body that the physics
// world moves and bounces, made when the object enters the world and destroyed when it leaves; it goes off
// with a mine explosion (kind 2) and returns to its pool. qxGrenade and qxMine add their own flight step, their
// contact and their pair test. Holders keep the handle Spawn gave.
//
// A bouncing projectile never leaves the world from inside a collision pass: what makes it go off there (a
// contact, a pair test) spawns the explosion and sets the exploded flag, and the object releases itself in its
// own update, so no body or geometry of the pass is destroyed under the physics layer.
#pragma once

#include "base/qxMatrix3.h"
#include "base/qxRepeatCount.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"
#include "effects/qxProjectileServices.h"

#include <cstdint>
#include <memory>

class qxBouncingProjectilePool;
class qxMeshInstance;
class qxPhysicsObject;
class qxPhysicsSphere;
class qxRigidBody;
class qxSoundInstance;
struct qxRenderPayload;

class qxBouncingProjectile : public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxBouncingProjectile)
    QX_DECLARE_MESSAGE_MAP(qxBouncingProjectile, qxMessageReceiver)

  public:
    static constexpr float kMass = 10.0f;
    static constexpr float kInertiaRadius = 1.0f;
    static constexpr float kHitSoundPause = 0.25f; // seconds between two hit sounds at least
    static constexpr float kHitSoundNear = 100.0f;
    static constexpr float kHitSoundFar = 250.0f;

    struct Shape
    {
        float radius = 1.0f;
        uint32_t category = 0;
        uint32_t collide = 0;
        bool worldGravity = true; // false: the object's own update applies its gravity
    };

    qxBouncingProjectile(qxBouncingProjectilePool& pool, const Shape& shape, const qxString& hitSound);
    ~qxBouncingProjectile() override;

    // Where the body is (the sphere's place while there is none).
    qxVector3 GetPosition() const;
    qxVector3 GetVelocity() const;
    qxPhysicsSphere& GetSphere() { return *m_sphere; }
    qxRigidBody* GetBody() const { return m_body.get(); }
    qxSoundInstance* GetHitSound() const { return m_hitSound; }
    // Puts the body (or the sphere) at the point with the velocity.
    void Place(const qxVector3& position, const qxVector3& velocity);
    // Clears what a kind keeps of its previous flight; Spawn calls it before the object enters the world.
    virtual void Reset() {}

    int32_t owner = 0;             // handle of the thrower or dropper; 0 for none
    float timeSinceContact = 1.0f; // seconds
    float fuse = 0.0f;             // seconds left before it goes off by itself
    float reserved = 0.0f;         // handed to Spawn by the thrower, not read
    bool exploded = false;

  protected:
    // The explosion at the body's position, naming the hit entity (a handle, 0 for none); sets exploded.
    // Once per spawn.
    void Explode(int32_t hit);
    // Back to the pool when it has gone off; true then (the caller's update ends).
    bool ReleaseIfExploded();
    // Whether the geometry belongs to the thrower or dropper.
    bool IsOwnerGeometry(const qxPhysicsObject* geometry) const;
    // The hit sound at the point, unless the last contact was less than kHitSoundPause ago.
    void PlayHitSound(const qxVector3& position);
    // How the shared mesh is turned where it is drawn.
    virtual qxMatrix3 DrawnRotation() const;

    qxBouncingProjectilePool& m_pool;

  private:
    void OnGameReset();
    void OnSceneAdd();
    void OnSceneDel();
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);

    Shape m_shape;
    std::unique_ptr<qxPhysicsSphere> m_sphere;
    std::unique_ptr<qxRigidBody> m_body;
    qxSoundInstance* m_hitSound = nullptr; // the audio device's voice, released with the object
};

class qxBouncingProjectilePool
{
  public:
    enum class Kind
    {
        Grenade,
        Mine,
    };

    // The kind's mesh is loaded here, once; its parameters take the services' block as parent.
    qxBouncingProjectilePool(qxEntityManager& manager, qxProjectileServices services, Kind kind);
    ~qxBouncingProjectilePool();

    // A grenade or mine of the thrower's or dropper's geometry (null for none) at the point with the velocity,
    // going off after fuse seconds at the latest. The values may come from another machine: a point or a
    // velocity that is not finite or out of the world's reach is refused (0 and nothing spawned, one log line),
    // speeds and fuses are cut to the spawn limits. Its handle.
    int32_t Spawn(const qxPhysicsObject* owner, const qxVector3& position, const qxVector3& velocity, float fuse,
                  float reserved);
    // Out of the world and back to the pool; false when it was not live.
    bool Release(qxBouncingProjectile* object) { return m_pool.Release(object); }
    qxBouncingProjectile* Find(int32_t handle) const { return m_pool.Find(handle); }

    Kind GetKind() const { return m_kind; }
    const qxProjectileServices& GetServices() const { return m_services; }
    qxMeshInstance* GetMesh() const { return m_mesh.get(); }
    const qxEntityPool<qxBouncingProjectile>& GetPool() const { return m_pool; }

  private:
    qxEntityPool<qxBouncingProjectile> m_pool;
    qxProjectileServices m_services;
    // Refused spawns, said once and then counted: a weapon aimed from a broken point would refuse every shot.
    qxRepeatCount m_refusals;
    Kind m_kind;
    std::unique_ptr<qxMeshInstance> m_mesh;
};

// The hit sound's file: one of those matching the pattern, chosen at random, else the fallback name.
qxString ChooseHitSound(const qxString& pattern, const qxString& fallback);

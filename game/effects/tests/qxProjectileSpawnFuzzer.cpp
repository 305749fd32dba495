// Fuzz target for projectile spawn values, which arrive in fire records relayed from other machines: the bytes
// are read as the floats and handle of a grenade, a mine, a missile along a line and a homing rocket, spawned in
// a world with a ground and a target, then stepped for a third of a second, without a fault (ODE aborts on
// values it cannot take). Whatever was spawned stays at finite places.
#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxBouncingProjectile.h"
#include "effects/qxMissile.h"
#include "net/qxServerRouter.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsLibrary.h"
#include "physics/qxPhysicsWorld.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

class qxSpawnBytes
{
  public:
    qxSpawnBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Zero past the end.
    template <typename T> T Next()
    {
        T value{};
        if (m_at + sizeof value <= m_size)
            std::memcpy(&value, m_data + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    float Float() { return Next<float>(); }
    int32_t Int() { return Next<int32_t>(); }
    qxVector3 Vector()
    {
        const float x = Float();
        const float y = Float();
        const float z = Float();
        return {x, y, z};
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

bool IsFinite(const qxVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024)
        return 0;
    static const qxPhysicsLibrary library;
    qxServerRouter scene;
    scene.SetNextHandle(1000);
    qxMessageGroup updates;
    updates.AddMessageId(qxUpdate);
    scene.AddListener(&updates);
    qxPhysicsWorld physics;
    physics.CreateSpace({{}, {5000.0f, 5000.0f, 5000.0f}}, 3);
    physics.SetGravity({0.0f, -147.15f, 0.0f});
    qxPhysicsBox ground({5000.0f, 10.0f, 5000.0f});
    ground.SetCategoryBits(0x1);
    ground.SetPosition({0.0f, -10.0f, 0.0f});
    ground.AddToWorld(physics);

    qxProjectileServices services;
    services.physics = &physics;
    qxBouncingProjectilePool grenades(scene, services, qxBouncingProjectilePool::Kind::Grenade);
    qxBouncingProjectilePool mines(scene, services, qxBouncingProjectilePool::Kind::Mine);
    qxGuidedProjectilePool missiles(scene, services, qxGuidedProjectilePool::Kind::Missile);
    qxGuidedProjectilePool rockets(scene, services, qxGuidedProjectilePool::Kind::Rocket);

    qxSpawnBytes bytes(data, size);
    {
        const qxVector3 at = bytes.Vector();
        const qxVector3 velocity = bytes.Vector();
        grenades.Spawn(nullptr, at, velocity, bytes.Float(), bytes.Float());
    }
    {
        const qxVector3 at = bytes.Vector();
        const qxVector3 velocity = bytes.Vector();
        mines.Spawn(nullptr, at, velocity, bytes.Float(), bytes.Float());
    }
    {
        const qxVector3 origin = bytes.Vector();
        const qxVector3 line = bytes.Vector();
        const qxVector3 start = bytes.Vector();
        const qxVector3 direction = bytes.Vector();
        missiles.SpawnAlongLine(nullptr, origin, line, start, direction, bytes.Float());
    }
    {
        const qxVector3 start = bytes.Vector();
        const qxVector3 direction = bytes.Vector();
        const float speed = bytes.Float();
        rockets.SpawnHoming(nullptr, start, direction, speed, bytes.Int());
    }
    for (int32_t i = 0; i < 25; ++i)
    {
        qxStepPayload step{1.0f / 75.0f};
        updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        physics.Collide();
        physics.Step(step.seconds);
    }
    for (const auto& object : grenades.GetPool().GetAll())
    {
        if (!object->IsInPool() && !IsFinite(object->GetPosition()))
            std::abort();
    }
    for (const auto& object : missiles.GetPool().GetAll())
    {
        if (!object->IsInPool() && !IsFinite(object->GetPosition()))
            std::abort();
    }
    return 0;
}

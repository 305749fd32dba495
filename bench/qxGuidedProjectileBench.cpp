// Projectiles: one fixed step of a world holding 500 live grenades, mines and missiles (a third each) above and
// on a ground box, through the game's path (every projectile's update with its own collision test, the
// collision pass with its messages, the physics step), against a bare ODE step of the same world measured in
// the same run (one dSpaceCollide making plain contact joints, one quick step, no messages). Grenades drift
// high above the ground, mines lie on it, missiles circle a target that answers the target query; fuses and
// fuel are long enough that none goes off. Reported: microseconds per game step, per bare step, and their ratio.
#include "physics/private/qxOdeConvert.h"

#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxBouncingProjectile.h"
#include "effects/qxMissile.h"
#include "effects/qxTargetMessage.h"
#include "net/qxServerRouter.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsLibrary.h"
#include "physics/qxPhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{

constexpr float kStep = 1.0f / 75.0f;
constexpr int32_t kEach = 167; // grenades and mines; missiles make up the 500
constexpr int32_t kMissiles = 500 - 2 * kEach;
constexpr int32_t kMaxContacts = qxPhysicsWorld::kMaxPairContacts;

// Answers the target query from a fixed point: the missiles circle it.
class qxFixedTarget : public qxMessageReceiver
{
  public:
    void GetClassName(qxString& name) const override { name = qxString("qxFixedTarget"); }
    int32_t GetTypeId() const override { return HashName("qxFixedTarget"); }
    bool CanHandle(int32_t id) const override { return id == qxTargetMessage::kMessageId; }
    int32_t Handle(int32_t id, void* payload, int32_t, int32_t) override
    {
        if (id != qxTargetMessage::kMessageId)
            return 0;
        auto& target = *static_cast<qxTargetMessage*>(payload);
        target.position = {0.0f, 3000.0f, 0.0f};
        target.priority = 1.0f;
        return 1;
    }
};

struct qxProjectileWorld
{
    qxProjectileWorld() : ground({4000.0f, 10.0f, 4000.0f})
    {
        updates.AddMessageId(qxUpdate);
        manager.AddListener(&updates);
        physics.CreateSpace({{}, {5000.0f, 5000.0f, 5000.0f}}, 5);
        physics.SetGravity({});
        ground.SetCategoryBits(0x1);
        ground.SetPosition({0.0f, -10.0f, 0.0f});
        ground.AddToWorld(physics);
        manager.AddObject(&target);

        qxProjectileServices services;
        services.physics = &physics;
        grenades =
            std::make_unique<qxBouncingProjectilePool>(manager, services, qxBouncingProjectilePool::Kind::Grenade);
        mines = std::make_unique<qxBouncingProjectilePool>(manager, services, qxBouncingProjectilePool::Kind::Mine);
        missiles = std::make_unique<qxGuidedProjectilePool>(manager, services, qxGuidedProjectilePool::Kind::Missile);
        for (int32_t i = 0; i < kEach; ++i)
        {
            const float x = static_cast<float>(i % 13) * 300.0f - 1800.0f;
            const float z = static_cast<float>(i / 13) * 300.0f - 1800.0f;
            grenades->Spawn(nullptr, {x, 300.0f + static_cast<float>(i % 5) * 40.0f, z}, {1.0f, 0.0f, 0.5f},
                            kMaxSpawnFuse, 0.0f);
            mines->Spawn(nullptr, {x + 100.0f, 0.9f, z}, {}, kMaxSpawnFuse, 0.0f);
        }
        for (int32_t i = 0; i < kMissiles; ++i)
        {
            const float x = static_cast<float>(i % 13) * 300.0f - 1800.0f;
            const float z = static_cast<float>(i / 13) * 300.0f - 1800.0f;
            const int32_t handle =
                missiles->SpawnHoming(nullptr, {x, 2500.0f, z}, {1.0f, 0.0f, 0.0f}, 1000.0f, target.GetHandle());
            missiles->Find(handle)->fuel = 1.0e9f;
        }
    }

    ~qxProjectileWorld()
    {
        missiles.reset();
        mines.reset();
        grenades.reset();
    }

    void GameStep()
    {
        // Long fuses, not endless ones: wind them back so nothing goes off however long the run.
        if (++steps % 1000 == 0)
        {
            for (qxBouncingProjectilePool* pool : {grenades.get(), mines.get()})
            {
                for (const auto& object : pool->GetPool().GetAll())
                    object->fuse = kMaxSpawnFuse;
            }
        }
        qxStepPayload step{kStep};
        updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        physics.Collide();
        physics.Step(kStep);
    }

    static void Near(void* data, dGeomID a, dGeomID b)
    {
        auto* world = static_cast<qxProjectileWorld*>(data);
        dBodyID bodyA = dGeomGetBody(a);
        dBodyID bodyB = dGeomGetBody(b);
        if (bodyA == bodyB)
            return;
        dContactGeom found[kMaxContacts];
        const int count = dCollide(a, b, kMaxContacts, found, sizeof(dContactGeom));
        for (int i = 0; i < count; ++i)
        {
            dContact contact{};
            contact.geom = found[i];
            contact.surface.mu = 100.0 * 100.0;
            dJointID joint = dJointCreateContact(world->physics.GetOdeWorld(), world->bareContacts, &contact);
            dJointAttach(joint, bodyA, bodyB);
        }
    }

    void BareStep()
    {
        dSpaceCollide(physics.GetSpace(), this, &Near);
        dWorldSetQuickStepNumIterations(physics.GetOdeWorld(), 3);
        dWorldQuickStep(physics.GetOdeWorld(), kStep);
        dJointGroupEmpty(bareContacts);
    }

    qxServerRouter manager;
    qxMessageGroup updates;
    qxPhysicsWorld physics;
    qxPhysicsBox ground;
    qxFixedTarget target;
    std::unique_ptr<qxBouncingProjectilePool> grenades;
    std::unique_ptr<qxBouncingProjectilePool> mines;
    std::unique_ptr<qxGuidedProjectilePool> missiles;
    dJointGroupID bareContacts = dJointGroupCreate(0);
    int64_t steps = 0;
};

void BM_ProjectileStepAgainstBareOde(benchmark::State& state)
{
    const qxPhysicsLibrary library;
    dRandSetSeed(1);
    qxProjectileWorld world;
    using Clock = std::chrono::steady_clock;
    double game = 0.0;
    double bare = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        world.GameStep();
        const Clock::time_point middle = Clock::now();
        world.BareStep();
        const Clock::time_point end = Clock::now();
        game += std::chrono::duration<double, std::micro>(middle - start).count();
        bare += std::chrono::duration<double, std::micro>(end - middle).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["game_us"] = game / n;
    state.counters["bare_us"] = bare / n;
    state.counters["ratio"] = bare > 0.0 ? game / bare : 0.0;
    state.counters["live"] =
        static_cast<double>(world.grenades->GetPool().GetLiveCount() + world.mines->GetPool().GetLiveCount() +
                            world.missiles->GetPool().GetLiveCount());
    dJointGroupDestroy(world.bareContacts);
}
BENCHMARK(BM_ProjectileStepAgainstBareOde)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

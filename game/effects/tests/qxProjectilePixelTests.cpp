// Grenades and a homing missile drawn on the GL device (headless EGL on llvmpipe) with the sample folder's
// models: four grenades thrown one after another from the same point show the arc half gravity gives them,
// each drawn where its body is; a missile homing on a target to its left turns and is drawn where it flies,
// along its heading. The frames are kept as PNGs when MORVANE_TEST_OUTPUT names a folder.
#include "effects/tests/qxEffectsPixelFixture.h"

#include "tools/SampleModels.h"

#include "core/qxMessageGroup.h"
#include "effects/qxBouncingProjectile.h"
#include "effects/qxGameMessages.h"
#include "effects/qxMissile.h"
#include "effects/qxTargetMessage.h"
#include "effects/tests/qxEffectsTestSupport.h"
#include "physics/qxPhysicsWorld.h"

namespace
{

constexpr float kStep = 1.0f / 75.0f;

class qxProjectilePixels : public qxEffectsPixels
{
  protected:
    void SetUp() override
    {
        qxEffectsPixels::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleModels());
        updates.AddMessageId(qxUpdate);
        m_entities.AddListener(&updates);
        m_physics.CreateSpace({{}, {1000.0f, 1000.0f, 1000.0f}}, 3);
        m_physics.SetGravity({0.0f, -147.15f, 0.0f});
        qxProjectileServices services;
        services.physics = &m_physics;
        services.video = m_device.get();
        services.params = &m_scene;
        m_grenades =
            std::make_unique<qxBouncingProjectilePool>(m_entities, services, qxBouncingProjectilePool::Kind::Grenade);
        // The missile flies without the physics world: nothing here to hit.
        services.physics = nullptr;
        m_missiles =
            std::make_unique<qxGuidedProjectilePool>(m_entities, services, qxGuidedProjectilePool::Kind::Missile);
    }

    void ReleaseRenderers() override
    {
        m_missiles.reset();
        m_grenades.reset();
    }

    void Step(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            qxStepPayload step{kStep};
            updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
            m_physics.Collide();
            m_physics.Step(kStep);
        }
    }

    qxTestScene m_entities;
    qxMessageGroup updates;
    qxPhysicsWorld m_physics;
    std::unique_ptr<qxBouncingProjectilePool> m_grenades;
    std::unique_ptr<qxGuidedProjectilePool> m_missiles;
};

} // namespace

TEST_F(qxProjectilePixels, GrenadesThrownOneAfterAnotherDrawTheirArc)
{
    ASSERT_NE(m_grenades->GetMesh(), nullptr);
    const qxVector3 from(30.0f, -20.0f, -80.0f);
    std::vector<qxMessageReceiver*> thrown;
    for (int32_t i = 0; i < 4; ++i)
    {
        const int32_t handle = m_grenades->Spawn(nullptr, from, {-60.0f, 60.0f, 0.0f}, 5.0f, 0.0f);
        thrown.push_back(m_grenades->Find(handle));
        ASSERT_NE(thrown.back(), nullptr);
        Step(18);
    }
    const std::vector<uint32_t> frame = DrawFrame(kGamePasses, thrown);
    Keep("GrenadeArc.png", frame);
    // Each where its flight has taken it: older ones farther along, the first over the top of the arc.
    float previousX = -1.0e9f;
    for (qxMessageReceiver* const object : thrown)
    {
        const qxVector3 at = static_cast<qxBouncingProjectile*>(object)->GetPosition();
        EXPECT_GT(at.x, previousX);
        previousX = at.x;
        EXPECT_NE(At(frame, at), kBackground) << at.x << " " << at.y;
    }
    const qxVector3 oldest = static_cast<qxBouncingProjectile*>(thrown.front())->GetPosition();
    EXPECT_GT(oldest.y, from.y + 15.0f);
    // Beneath the arc, and where the throw started, only the background.
    EXPECT_EQ(At(frame, {0.0f, -25.0f, -80.0f}), kBackground);
    EXPECT_EQ(At(frame, from), kBackground);
}

TEST_F(qxProjectilePixels, AHomingMissileTurnsTowardItsTargetAndDrawsAlongItsHeading)
{
    ASSERT_NE(m_missiles->GetMesh(), nullptr);
    qxTestEntity target;
    target.On(qxTargetMessage::kMessageId, [](void* payload, int32_t) {
        static_cast<qxTargetMessage*>(payload)->position = {60.0f, -5.0f, -90.0f};
    });
    m_entities.AddObject(&target);
    const int32_t handle =
        m_missiles->SpawnHoming(nullptr, {-10.0f, 0.0f, -50.0f}, {0.0f, 0.0f, -1.0f}, 20.0f, target.GetHandle());
    qxGuidedProjectile* const missile = m_missiles->Find(handle);
    ASSERT_NE(missile, nullptr);
    Step(12);
    // Turned toward +x (the left of the picture), still flying away from the camera.
    EXPECT_GT(missile->direction.x, 0.3f);
    EXPECT_LT(missile->direction.z, 0.0f);
    const qxVector3 at = missile->GetPosition();
    const std::vector<uint32_t> frame = DrawFrame(kGamePasses, {missile});
    Keep("HomingMissile.png", frame);
    EXPECT_NE(At(frame, at), kBackground);
    // Along its heading the body goes on; above it, at the same distance, nothing.
    EXPECT_NE(At(frame, at + missile->direction * 4.0f), kBackground);
    EXPECT_EQ(At(frame, at + qxVector3(0.0f, 4.0f, 0.0f)), kBackground);
    EXPECT_EQ(At(frame, {-10.0f, 0.0f, -50.0f}), kBackground);
    m_entities.RemoveObject(&target);
}

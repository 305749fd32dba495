// The projectiles' headless scenes: an ODE world with a space, the entity manager with its update group, the
// explosions asked for (noted, not spawned), boxes owned by test entities that note the damage they take and
// can answer the target query, and one fixed step run as the game runs it.
#pragma once

#include "effects/tests/qxEffectsTestSupport.h"

#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxGameMessages.h"
#include "effects/qxProjectileServices.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

inline constexpr float kProjectileStep = 1.0f / 75.0f;

struct qxNotedExplosion
{
    int32_t attacker = 0;
    qxVector3 position;
    qxVector3 normal;
    int32_t kind = -1;
    int32_t hit = 0;
};

// A box owned by a test entity: static, or on a body of mass 100 when dynamic. It notes damage, answers the
// target query with its place, and when bounce is set makes what lands on it bounce.
struct qxTestBox
{
    qxTestBox(qxTestScene& scene, qxPhysicsWorld& world, const qxVector3& at, const qxVector3& halfExtents,
              uint32_t category, bool dynamic)
        : box(halfExtents)
    {
        entity.On(qxDamageMessage::kMessageId,
                  [this](void* payload, int32_t) { damage.push_back(*static_cast<qxDamageMessage*>(payload)); });
        entity.On(qxTargetMessage::kMessageId, [this](void* payload, int32_t) {
            auto& target = *static_cast<qxTargetMessage*>(payload);
            target.position = body != nullptr ? body->GetPosition() : box.GetPosition();
            target.priority = 1.0f;
        });
        entity.On(qxContact,
                  [this](void* payload, int32_t) { static_cast<qxContactPayload*>(payload)->surface.bounce = bounce; });
        scene.AddObject(&entity);
        box.SetOwner(&entity);
        box.SetCategoryBits(category);
        if (dynamic)
        {
            body = std::make_unique<qxRigidBody>(world);
            body->SetMass(100.0f);
            body->SetBoxInertia(halfExtents);
            body->AttachGeom(&box);
            body->SetPosition(at);
            body->Enable();
        }
        else
            box.SetPosition(at);
        box.AddToWorld(world);
    }

    int32_t Handle() const { return entity.GetHandle(); }

    qxTestEntity entity;
    qxPhysicsBox box;
    std::unique_ptr<qxRigidBody> body;
    std::vector<qxDamageMessage> damage;
    float bounce = 0.0f;
};

class qxProjectileScene : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        updates.AddMessageId(qxUpdate);
        scene.AddListener(&updates);
        physics.CreateSpace({{}, {20000.0f, 20000.0f, 20000.0f}}, 4);
        physics.SetGravity({0.0f, 0.0f, 0.0f});
    }

    qxProjectileServices Services()
    {
        qxProjectileServices services;
        services.physics = &physics;
        services.explode = [this](int32_t attacker, const qxVector3& at, const qxVector3& normal, int32_t kind,
                                  int32_t hit) {
            explosions.push_back({attacker, at, normal, kind, hit});
        };
        return services;
    }

    // The entities' update, the collision pass, the physics step.
    void Step(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            qxStepPayload step{kProjectileStep};
            updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
            physics.Collide();
            physics.Step(kProjectileStep);
        }
    }

    static void Reset(qxMessageReceiver& object)
    {
        qxGameReset reset(0);
        object.Handle(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    }

    qxTestScene scene;
    qxMessageGroup updates;
    qxPhysicsWorld physics;
    std::vector<qxNotedExplosion> explosions;
};

// Rocket pods and missile launchers on a car of the sample city: a player in the car with a plain driver
// whose aim the tests set, givers of their own over the world's scene (with a sound log for the launchers'
// sounds) and the world's real rocket and missile pools, whose live projectiles the tests read back.
#pragma once

#include "vehicles/tests/qxCarFixture.h"
#include "world/tests/qxSoundLog.h"

#include "characters/qxDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxMissile.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRocket.h"
#include "vehicles/qxCarWeaponPools.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// What a launch left behind: the projectile as its pool spawned it.
struct qxLaunched
{
    qxVector3 position;
    qxVector3 direction;
    float speed = 0.0f;
    int32_t target = 0;
    int32_t owner = 0;
    qxVector3 guideOrigin;
    qxVector3 guideDirection;
};

class qxLauncherTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        givers = MakeGivers(world->GetEntityManager(), &network);
    }

    void TearDown() override
    {
        // The weapons go back to their pools with the cars' exit, before the pools and the world go.
        for (const std::unique_ptr<qxCar>& car : cars)
            car->RemoveFromScene();
        if (world != nullptr)
        {
            qxEntityManager& scene = world->GetEntityManager();
            player.carHandle = 0;
            scene.RemoveObject(&driver);
            scene.RemoveObject(&player);
        }
        givers.reset();
        qxCarTest::TearDown();
    }

    // Givers of both kinds into the scene, with the world's projectile pools and this test's sounds.
    std::unique_ptr<qxCarWeaponPools> MakeGivers(qxEntityManager& scene, qxScriptNetwork* net)
    {
        auto pools = std::make_unique<qxCarWeaponPools>(scene);
        pools->AddKind(qxCarRocket::kTypeId, [this, net] {
            return std::make_unique<qxCarRocket>(qxCarLauncherServices{net, &sounds, video, &world->GetRockets()});
        });
        pools->AddKind(qxCarMissile::kTypeId, [this, net] {
            return std::make_unique<qxCarMissile>(qxCarLauncherServices{net, &sounds, video, &world->GetMissiles()});
        });
        return pools;
    }

    // A car of the sample type with the given rocket mounts (none: the type's own), driven by the player's
    // driver, aiming ahead along -z.
    qxCar& DrivenCar(const std::vector<qxWeaponMount>* mounts = nullptr)
    {
        if (mounts != nullptr)
            types[0]->rocketMounts = *mounts;
        qxCar& car = Spawn({0.0f, 0.0f, 0.0f});
        qxEntityManager& scene = world->GetEntityManager();
        scene.AddObject(&player);
        player.SetCar(car.GetHandle());
        scene.AddObject(&driver);
        driver.SetPlayer(&player);
        driver.aimPosition = car.GetPosition();
        driver.aimDirection = {0.0f, 0.0f, -1.0f};
        return car;
    }

    qxCarRocket& GiveRocket(qxCar& car) { return *static_cast<qxCarRocket*>(GiveCarRocketNewHandle(*givers, &car, 1)); }
    qxCarMissile& GiveMissile(qxCar& car)
    {
        return *static_cast<qxCarMissile*>(GiveCarMissileNewHandle(*givers, &car, 1));
    }

    // Weapon updates of 1/75 s over the time, without the rest of the world.
    static void Tick(qxMessageReceiver& weapon, float seconds)
    {
        const int32_t steps = static_cast<int32_t>(seconds / kStep + 0.5f);
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload step{kStep};
            weapon.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        }
    }

    static void Order(qxMessageReceiver& weapon, int32_t command)
    {
        auto bytes = EncodeInt32Record(command);
        weapon.Handle(qxCarWeaponFire::kMessageId, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    }

    // The pool's live projectiles, in the order they were first made.
    static std::vector<qxLaunched> Live(const qxGuidedProjectilePool& pool)
    {
        std::vector<qxLaunched> live;
        for (const std::unique_ptr<qxGuidedProjectile>& p : pool.GetPool().GetAll())
        {
            if (!p->IsInPool())
                live.push_back(
                    {p->GetPosition(), p->direction, p->speed, p->target, p->owner, p->guideOrigin, p->guideDirection});
        }
        return live;
    }
    std::vector<qxLaunched> Rockets() const { return Live(world->GetRockets()); }
    std::vector<qxLaunched> Missiles() const { return Live(world->GetMissiles()); }

    // Where a launch from the mount of the car's current pose starts.
    static qxVector3 StartOf(const qxCar& car, const qxVector3& mountStart)
    {
        return mountStart.TransformPoint(qxMatrix(car.GetOrientation(), car.GetPosition()));
    }

    qxSoundLog sounds;
    qxPlayer player;
    qxDriver driver;
    std::unique_ptr<qxCarWeaponPools> givers;
};

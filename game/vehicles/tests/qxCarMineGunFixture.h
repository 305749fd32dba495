// The mine dropper and the chain gun on a car of the sample city: the world's mine, bullet and shell pools, the
// givers of both kinds over a network that records what a host would send, an audio device that notes the
// one-shot sounds, and a driver in the car whose aim the weapons read.
#pragma once

#include "vehicles/tests/qxCarFixture.h"
#include "world/tests/qxForwardingAudioDevice.h"

#include "characters/qxDriver.h"
#include "characters/qxPlayer.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarWeaponPools.h"

#include <memory>
#include <string>
#include <vector>

// Notes every 3-D one-shot: "<name> <near> <far>".
class qxOneShotAudio : public qxForwardingAudioDevice
{
  public:
    void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                     float volume, qxSoundHandle* handle) override
    {
        oneShots.push_back(ToUtf8(name) + " " + std::to_string(static_cast<int32_t>(minDistance)) + " " +
                           std::to_string(static_cast<int32_t>(maxDistance)));
        positions.push_back(position);
        qxForwardingAudioDevice::PlaySound3D(name, position, minDistance, maxDistance, volume, handle);
    }
    int32_t Count(const std::string& line) const
    {
        int32_t count = 0;
        for (const std::string& shot : oneShots)
            count += shot == line ? 1 : 0;
        return count;
    }

    std::vector<std::string> oneShots;
    std::vector<qxVector3> positions;
};

class qxCarMineGunTest : public qxCarTest
{
  protected:
    std::unique_ptr<qxAudioDevice> MakeAudioDevice() override
    {
        auto device = std::make_unique<qxOneShotAudio>();
        audio = device.get();
        return device;
    }

    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        givers = std::make_unique<qxCarWeaponPools>(world->GetEntityManager());
        givers->AddKind(qxCarMine::kTypeId, [this] {
            return std::make_unique<qxCarMine>(qxCarMineServices{&network, video, audio, &world->GetMines()});
        });
        givers->AddKind(qxCarMiniGun::kTypeId, [this] {
            return std::make_unique<qxCarMiniGun>(
                qxCarMiniGunServices{&network, video, audio, &World(), &world->GetBullets(), &world->GetShells()});
        });
    }

    void TearDown() override
    {
        cars.clear();
        // The weapons hold the audio device's voices: they go before the engine does.
        givers.reset();
        qxCarTest::TearDown();
    }

    // A car at the point with a driver in it, aiming from above the car straight ahead.
    qxCar& SpawnDriven(const qxVector3& point = {0, 0, 0}, float yaw = 0.0f)
    {
        qxCar& car = Spawn(point, yaw);
        if (world->GetGame() == nullptr)
            GameWithPlayerAt(point);
        qxEntityManager& scene = world->GetEntityManager();
        auto* const player = new qxPlayer();
        scene.AddObject(player);
        player->SetCar(car.GetHandle());
        car.SetOwnerHandle(player->GetHandle());
        qxDriver* const driver = qxDriver::Register(scene, std::make_unique<qxDriver>(), 0);
        driver->SetPlayer(player);
        driver->aimPosition = car.GetPosition() + qxVector3{0.0f, 20.0f, 0.0f};
        driver->aimDirection = {0.0f, 0.0f, -1.0f};
        return car;
    }

    qxCarMine& GiveMine(qxCar& car, int32_t handle = 0)
    {
        qxCarWeapon* const weapon =
            handle != 0 ? GiveCarMine(*givers, &car, 0, handle) : GiveCarMineNewHandle(*givers, &car, 0);
        EXPECT_NE(weapon, nullptr);
        return *static_cast<qxCarMine*>(weapon);
    }
    qxCarMiniGun& GiveGun(qxCar& car, uint8_t scriptFlag = 0)
    {
        qxCarWeapon* const weapon = GiveCarMiniGunNewHandle(*givers, &car, scriptFlag);
        EXPECT_NE(weapon, nullptr);
        return *static_cast<qxCarMiniGun*>(weapon);
    }

    // The records the host would have sent to its peers with the id.
    std::vector<qxRecordingNetwork::Sent> SentWith(int32_t messageId) const
    {
        std::vector<qxRecordingNetwork::Sent> found;
        for (const qxRecordingNetwork::Sent& sent : network.sent)
        {
            if (sent.messageId == messageId)
                found.push_back(sent);
        }
        return found;
    }

    static void Order(qxCarWeapon& weapon, int32_t command, int32_t extra = 0)
    {
        auto bytes = EncodeInt32Record(command);
        weapon.Handle(qxCarWeaponFire::kMessageId, bytes.data(), 4, extra);
    }

    qxOneShotAudio* audio = nullptr;
    std::unique_ptr<qxCarWeaponPools> givers;
};

// A car of the sample city with a player and a driver, and weapon givers of the test's own: the weapons relay
// through the fixture's recording network (hosting when the test says so) and play through an audio device
// that notes the 3-D one-shots. The flame blade model of the sample folder is written, so the burning boxes
// take its size.
#pragma once

#include "vehicles/tests/qxCarFixture.h"
#include "world/tests/qxForwardingAudioDevice.h"

#include "characters/qxDriver.h"
#include "characters/qxPlayer.h"
#include "tools/SampleModels.h"
#include "vehicles/qxCarWeaponPools.h"

#include <memory>
#include <string>
#include <vector>

class qxOneShotAudioDevice : public qxForwardingAudioDevice
{
  public:
    void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                     float volume, qxSoundHandle* handle) override
    {
        oneShots.push_back(ToUtf8(name) + " " + std::to_string(static_cast<int>(minDistance)) + "/" +
                           std::to_string(static_cast<int>(maxDistance)));
        qxForwardingAudioDevice::PlaySound3D(name, position, minDistance, maxDistance, volume, handle);
    }
    std::vector<std::string> oneShots;
};

class qxArmedCarTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleModels());
        givers = std::make_unique<qxCarWeaponPools>(world->GetEntityManager());
    }

    void TearDown() override
    {
        // The weapons leave the scene and the physics world while both stand.
        givers.reset();
        for (const auto& driver : drivers)
            world->GetEntityManager().RemoveObject(driver.get());
        // A player leaving the scene takes its bodies along; the cars are the fixture's.
        for (const auto& player : players)
        {
            player->carHandle = 0;
            world->GetEntityManager().RemoveObject(player.get());
        }
        drivers.clear();
        players.clear();
        qxCarTest::TearDown();
    }

    // The car's player and driver, registered in the scene.
    qxDriver& Drive(qxCar& car)
    {
        qxEntityManager& scene = world->GetEntityManager();
        players.push_back(std::make_unique<qxPlayer>());
        scene.AddObject(players.back().get());
        drivers.push_back(std::make_unique<qxDriver>());
        qxDriver& driver = *drivers.back();
        scene.AddObject(&driver);
        driver.SetPlayer(players.back().get());
        driver.SetCar(&car);
        return driver;
    }

    // The records the fake peers heard of the message.
    std::vector<std::vector<uint8_t>> Relayed(int32_t messageId) const
    {
        std::vector<std::vector<uint8_t>> found;
        for (const qxRecordingNetwork::Sent& sent : network.sent)
        {
            if (sent.messageId == messageId)
                found.push_back(sent.payload);
        }
        return found;
    }

    qxOneShotAudioDevice audio;
    std::unique_ptr<qxCarWeaponPools> givers;
    std::vector<std::unique_ptr<qxPlayer>> players;
    std::vector<std::unique_ptr<qxDriver>> drivers;
};

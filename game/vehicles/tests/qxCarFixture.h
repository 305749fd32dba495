// Cars in the sample city: a game world root that has loaded the sample city (four by four blocks, flat
// ground at height 0, streets along x and z through 0 and +-500), the sample car types, and helpers that
// spawn cars and run the world's fixed steps. ODE's own generator is seeded, so every run steps alike.
#pragma once

#include "world/tests/qxWorldLoadFixture.h"

#include "base/tests/qxLogCapture.h"
#include "tools/SampleCars.h"

#include "core/ResourceFactory.h"
#include "physics/qxRigidBody.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGame.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityCamera.h"

#include <ode/ode.h>

#include <memory>
#include <string>
#include <vector>

// Records what a host would send to its peers.
class qxRecordingNetwork : public qxScriptNetwork
{
  public:
    bool HasServerRouter() const override { return hosting; }
    bool HasClientRouter() const override { return client; }
    void SendToPeers(int32_t handle, int32_t messageId, const void* payload, int32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        sent.push_back({handle, messageId, std::vector<uint8_t>(bytes, bytes + size)});
    }
    void SendUnreliable(int32_t handle, int32_t messageId, const void* payload, int32_t size, int32_t clientId) override
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        unreliable.push_back({handle, messageId, std::vector<uint8_t>(bytes, bytes + size), clientId});
    }

    struct Sent
    {
        int32_t handle;
        int32_t messageId;
        std::vector<uint8_t> payload;
    };
    struct SentUnreliable
    {
        int32_t handle;
        int32_t messageId;
        std::vector<uint8_t> payload;
        int32_t clientId;
    };
    bool hosting = false;
    bool client = false;
    std::vector<Sent> sent;
    std::vector<SentUnreliable> unreliable;
};

class qxCarTest : public qxWorldLoadTest
{
  protected:
    static constexpr float kStep = 1.0f / 75.0f;

    void SetUp() override
    {
        qxWorldLoadTest::SetUp();
        if (HasFatalFailure())
            return;
        dRandSetSeed(1);
        if (video->GetResources().textures.GetSearchFolders().empty())
            video->GetResources().textures.AddSearchFolder(u"Textures");
        // The city without its edge houses unless a test asks for them: the cars' tests drive a street to its end and
        // off the ground.
        WriteWorld(SampleCity(4, WithCityEdges()));
        LoadAll();
        ASSERT_FALSE(World().HasLoadFailed());
        ASSERT_TRUE(WriteSampleCars());
        for (const char16_t* name : {u"Sample.QXC", u"SampleCop.QXC", u"SampleSmall.QXC", u"SampleSports.QXC"})
        {
            types.push_back(std::make_unique<qxCarType>());
            types.back()->Load(name, false, {video, nullptr});
            ASSERT_TRUE(types.back()->IsUsable());
        }
    }

    void TearDown() override
    {
        cars.clear();
        // A session lives in the scene: the reset ends it, with its player and camera, once the cars are gone.
        if (world != nullptr && world->GetGame() != nullptr)
        {
            world->ResetScene();
            // The session's camera outlives sessions: the program ends it.
            if (qxEntityCamera* const camera = world->GetCamera())
            {
                world->GetWorld().SetCurrentCamera(nullptr);
                world->SetCamera(nullptr);
                camera->Destroy();
            }
            world->GetEntityManager().DeletePending();
        }
        // The types hold the video device's textures.
        types.clear();
        qxWorldLoadTest::TearDown();
    }

    // A session whose only human player stands at the point.
    qxGame& GameWithPlayerAt(const qxVector3& point)
    {
        auto session = std::make_unique<qxGame>(*world);
        qxGame& game = *session;
        world->GetEntityManager().AddObject(session.release());
        world->SetGame(&game);
        qxHumanPlayerRecord player;
        player.position = point;
        game.GetHumanPlayers().push_back(player);
        return game;
    }

    qxCarServices Services() { return CarServices(*world, video, nullptr, &network); }
    virtual bool WithCityEdges() const { return false; }

    // A registered car of the sample type resting on the ground at the point, heading along -z turned by yaw
    // about y as the engine turns (+z towards +x): a positive yaw turns the nose to the right, towards -x.
    qxCar& Spawn(const qxVector3& point = {0, 0, 0}, float yaw = 0.0f, int32_t type = 0,
                 const qxVector3& localVelocity = {})
    {
        cars.push_back(qxCar::Create(Services(), *types[static_cast<size_t>(type)], 0));
        qxCar& car = *cars.back();
        car.Spawn(point, Heading(yaw), localVelocity, 0);
        return car;
    }

    static qxQuaternion Heading(float yaw) { return qxCarFrame::Yaw(yaw).ToQuaternion(); }

    // Fixed steps of the world: collisions, the physics step, then qxUpdate to every car.
    void Run(float seconds)
    {
        const int32_t steps = static_cast<int32_t>(seconds / kStep + 0.5f);
        for (int32_t i = 0; i < steps; ++i)
            World().RunStep(kStep);
    }

    static qxVector3 LocalVelocity(const qxCar& car)
    {
        return qxCarFrame::FromQuaternion(car.GetOrientation()).ToLocal(car.GetVelocity());
    }
    // Forward speed, units per second.
    static float ForwardSpeed(const qxCar& car) { return -LocalVelocity(car).z; }

    qxRecordingNetwork network;
    std::vector<std::unique_ptr<qxCarType>> types;
    std::vector<std::unique_ptr<qxCar>> cars;
};

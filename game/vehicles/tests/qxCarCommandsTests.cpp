// The game world's console commands that work on the local player's car, typed on the console with a real
// car of the sample type in the sample city: the boost, the camera records of the car's type and their
// files, and the teleport to the camera.
#include "vehicles/tests/qxCarFixture.h"

#include "base/qxFormat.h"
#include "characters/qxPlayer.h"
#include "session/qxGame.h"
#include "session/qxGameCommands.h"
#include "vehicles/qxCameraFile.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"

#include <filesystem>

namespace
{

class qxCarCommandsTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        table = std::make_unique<qxCarTypeTable>(qxCarTypeServices{video, nullptr});
        table->LoadCarTypes(false);
        ASSERT_GT(table->GetCount(), 0);
        world->SetCarTypes(table.get());
        type = table->GetType(0);

        // The commands belong to a world made with the test switch; the city stays loaded in it.
        engine.SetMLP(world.get(), true);
        ReplaceCommandsWithTestSet();

        auto session = std::make_unique<qxGame>(*world);
        game = session.get();
        world->GetEntityManager().AddObject(session.release());
        world->SetGame(game);
        camera = world->GetCamera();
        ASSERT_NE(camera, nullptr);
        cars.push_back(qxCar::Create(Services(), *type, 0));
        car = cars.back().get();
        car->Spawn({0, 0, 100}, Heading(0.0f), {}, 0);
        game->GetLocalPlayer()->carHandle = car->GetHandle();
    }

    void TearDown() override
    {
        testCommands.reset();
        world->SetGame(nullptr);
        // The session's player is a scene entity of its own, ended like the camera; the car is the fixture's, so
        // the player lets go of it first (a player leaving the scene takes its car along).
        if (qxPlayer* const player = game != nullptr ? game->GetLocalPlayer() : nullptr)
        {
            player->carHandle = 0;
            player->Destroy();
        }
        if (game != nullptr)
            game->Destroy();
        // The session's camera is the scene's.
        if (camera != nullptr)
        {
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
            camera->Destroy();
        }
        world->GetEntityManager().DeletePending();
        // The cars, then their types (which hold the video device's textures), before the device goes.
        cars.clear();
        world->SetCarTypes(nullptr);
        table.reset();
        qxCarTest::TearDown();
    }

    // The fixture's world was made without "-TEST"; one with it registers the developer set too.
    void ReplaceCommandsWithTestSet() { testCommands = std::make_unique<qxGameCommands>(*world, true); }

    std::unique_ptr<qxCarTypeTable> table;
    std::unique_ptr<qxGameCommands> testCommands;
    qxCarType* type = nullptr;
    qxGame* game = nullptr;
    qxCar* car = nullptr;
    qxEntityCamera* camera = nullptr;
};

TEST_F(qxCarCommandsTest, BoostFillsTheGaugeOnlyInACar)
{
    car->GetBoost()->gauge = 0.25f;
    game->GetLocalPlayer()->inCar = 0;
    Type(u"BOOST");
    EXPECT_EQ(car->GetBoost()->gauge, 0.25f);
    game->GetLocalPlayer()->inCar = 1;
    Type(u"BOOST");
    EXPECT_EQ(car->GetBoost()->gauge, 1.0f);
}

TEST_F(qxCarCommandsTest, CameraRecordFlagsChangeTheViewsRecordAndViewsBeyondTheTypesFourAreRefused)
{
    struct Case
    {
        int32_t view;
        const char16_t* line;
        uint8_t viewCar;
        uint8_t attached;
    };
    const Case cases[] = {
        {1, u"CAMSETVIEWCAR 1", 1, 0},  {1, u"CAMSETATTACHED 7", 1, 1}, {1, u"CAMSETVIEWCAR 0", 0, 1},
        {3, u"CAMSETATTACHED 1", 0, 1}, {3, u"CAMSETATTACHED X", 0, 0},
    };
    for (qxCamMode& record : type->cameraViews)
        record.viewCar = record.attached = 0;
    for (const Case& c : cases)
    {
        camera->view = c.view;
        Type(c.line);
        const qxCamMode& record = type->cameraViews[static_cast<size_t>(c.view)];
        EXPECT_EQ(record.viewCar, c.viewCar) << NarrowString(c.line);
        EXPECT_EQ(record.attached, c.attached) << NarrowString(c.line);
    }

    const std::array<qxCamMode, kCamModeViewCount> before = type->cameraViews;
    qxLogCapture log(0);
    camera->view = 9;
    Type(u"CAMSETVIEWCAR 1");
    EXPECT_EQ(log.Count("View 9 has no camera record"), 1);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(type->cameraViews[i].viewCar, before[i].viewCar);
}

TEST_F(qxCarCommandsTest, SaveCamWritesTheFourRecordsThatReadBack)
{
    for (int32_t i = 0; i < kCamModeViewCount; ++i)
    {
        qxCamMode& record = type->cameraViews[static_cast<size_t>(i)];
        record.eyeOffset = {1.0f * static_cast<float>(i), 2.0f, 3.0f};
        record.fieldOfView = 0.5f + 0.1f * static_cast<float>(i);
        record.viewCar = static_cast<uint8_t>(i % 2);
    }
    qxLogCapture log(0);
    Type(u"SAVECAM");
    EXPECT_EQ(log.Count("Saved "), 4);
    for (int32_t i = 0; i < kCamModeViewCount; ++i)
    {
        const qxString file = FormatString("Vehicles\\%s\\%d.CAM", type->name, i + 1);
        const qxCamMode read = LoadCameraFile(file, false);
        EXPECT_EQ(read.eyeOffset.x, static_cast<float>(i)) << NarrowString(file);
        EXPECT_NEAR(read.fieldOfView, 0.5f + 0.1f * static_cast<float>(i), 1e-6f);
        EXPECT_EQ(read.viewCar, i % 2);
    }
}

TEST_F(qxCarCommandsTest, TeleportPutsTheCarAtTheCameraAtRest)
{
    camera->frustum.position = {200.0f, 0.0f, -150.0f};
    // The camera looks along the car's heading turned a quarter round.
    camera->orientation = Heading(1.5707964f).Conjugate();
    Run(0.5f);
    Type(u"TELEPORT");
    EXPECT_NEAR(car->GetPosition().x, 200.0f, 1.0f);
    EXPECT_NEAR(car->GetPosition().z, -150.0f, 1.0f);
    EXPECT_LT(car->GetVelocity().Length(), 1.0f);
}

} // namespace

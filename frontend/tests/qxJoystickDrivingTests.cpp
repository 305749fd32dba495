// A joystick from SDL to the wheels: an SDL virtual joystick read by the engine's input device over a real SDL
// window (the dummy video driver), given its default layout by the profile's start-up pass, and read through the
// profile's driver controls by the human driver of a car in the sample city.
#include "vehicles/tests/qxCarFixture.h"

#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxSystemInput.h"
#include "core/qxWindow.h"
#include "frontend/profile/qxProfile.h"
#include "frontend/profile/qxProfileDriverControls.h"
#include "platform/qxPlatformWindow.h"
#include "vehicles/qxCarInput.h"
#include "vehicles/qxEntityCamera.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr int32_t kPad0 = qxControllerFirst;
// SDL's full deflections.
constexpr Sint16 kAxisMin = -32768;
constexpr Sint16 kAxisHalf = 16384;

class qxJoystickDrivingTest : public qxCarTest
{
  protected:
    qxJoystickDrivingTest() { driverControls = &profileControls; }

    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        qxPlatformWindowDesc desc;
        desc.title = "joystick";
        std::unique_ptr<qxPlatformWindow> platform = qxPlatformWindow::Create(desc, qxPlatformWindow::Kind::Sdl);
        ASSERT_NE(platform, nullptr);

        // A plain joystick of no known model: X, Y, Z and the two sliders, twelve buttons.
        SDL_VirtualJoystickDesc pad{};
        pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        pad.naxes = 5;
        pad.nbuttons = 12;
        pad.name = "Test Pad";
        device = SDL_JoystickAttachVirtualEx(&pad);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();

        window = std::make_unique<qxWindow>(std::move(platform), false);
        input.Init(window.get(), false);

        qxProfileServices services;
        services.input = &input;
        services.text = [](int32_t) { return qxString(u"Keyboard"); };
        profile.SetServices(services);
        profile.SetFolder(folder.Path().string());
        profile.LoadOrDefaults();
        profile.controls.ChooseStartupController(profile.controls.AssignControllerSets());
    }

    void TearDown() override
    {
        player.carHandle = player.characterHandle = 0;
        qxEntityManager& scene = world->GetEntityManager();
        for (qxMessageReceiver* object :
             {static_cast<qxMessageReceiver*>(driver.get()), static_cast<qxMessageReceiver*>(&player),
              static_cast<qxMessageReceiver*>(&camera)})
        {
            if (object != nullptr)
                scene.RemoveObject(object);
        }
        driver.reset();
        if (joystick != nullptr)
            SDL_JoystickClose(joystick);
        if (device >= 0)
            SDL_JoystickDetachVirtual(device);
        // The window's end shuts the input device down and lets SDL's subsystems go.
        window.reset();
        qxCarTest::TearDown();
    }

    qxCar& Drive()
    {
        qxEntityManager& scene = world->GetEntityManager();
        qxCar& car = Spawn({0, 0, 100});
        scene.AddObject(&player);
        scene.AddObject(&camera);
        player.SetCar(car.GetHandle());
        driver = std::make_unique<qxHumanDriver>(DriverServices(*world));
        scene.AddObject(driver.get());
        driver->Attach(&player, &camera);
        return car;
    }

    // One input step as the game runs it: the window's queue (which also refreshes SDL's joysticks), the
    // device's step, then the driver's.
    void Input()
    {
        window->PumpMessages();
        input.Update(kStep);
        qxUserInputPayload payload{kStep};
        driver->Handle(qxUserInput, &payload, static_cast<int32_t>(sizeof payload), 0);
    }

    qxSystemInput input;
    std::unique_ptr<qxWindow> window;
    int device = -1;
    SDL_Joystick* joystick = nullptr;
    qxProfile profile;
    qxProfileDriverControls profileControls{profile.controls};
    qxPlayer player;
    qxEntityCamera camera;
    std::unique_ptr<qxHumanDriver> driver;
};

} // namespace

TEST_F(qxJoystickDrivingTest, TheStickAndButtonsOfANewJoystickDriveTheCar)
{
    // The start-up pass saw the joystick, gave it the layout of every unknown device and chose it.
    ASSERT_EQ(input.GetControllerCount(), 1);
    ASSERT_EQ(profile.controls.controllerChoice.current, 1);
    EXPECT_EQ(profileControls.GetJoystick(), 0);
    EXPECT_TRUE(profileControls.GetDirectSteering());
    const std::pair<int32_t, int32_t> layout[] = {{qxActionThrottle, kPad0 + 130},
                                                  {qxActionBrake, kPad0 + 131},
                                                  {qxActionSteerLeft, kPad0 + 128},
                                                  {qxActionSteerRight, kPad0 + 129},
                                                  {qxActionHandbrake, kPad0 + 3}};
    for (const auto& [action, code] : layout)
        EXPECT_EQ(profile.controls.actions[static_cast<size_t>(action)].current.primaryCode, code) << action;

    qxCar& car = Drive();
    const qxVector3 start = car.GetPosition();
    // Stick forward and half right, the handbrake's button held.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, 1, kAxisMin), 0) << SDL_GetError();
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, 0, kAxisHalf), 0) << SDL_GetError();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, 3, SDL_PRESSED), 0) << SDL_GetError();
    Input();
    const qxCarInput& sent = driver->GetLastInput();
    EXPECT_FLOAT_EQ(sent.throttle, 1.0f);
    EXPECT_NEAR(sent.steering, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(sent.handbrake, 1.0f);
    EXPECT_FLOAT_EQ(car.GetControls().throttle, 1.0f);
    EXPECT_NEAR(car.GetControls().steering, 0.5f, 1e-3f);

    // Handbrake off, stick straight ahead: a second of the world's steps takes the car forward along its nose.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, 0, 0), 0) << SDL_GetError();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, 3, SDL_RELEASED), 0) << SDL_GetError();
    for (int32_t i = 0; i < 75; ++i)
    {
        Input();
        World().RunStep(kStep);
    }
    EXPECT_FLOAT_EQ(driver->GetLastInput().handbrake, 0.0f);
    EXPECT_FLOAT_EQ(driver->GetLastInput().steering, 0.0f);
    EXPECT_GT(ForwardSpeed(car), 1.0f);
    EXPECT_LT(car.GetPosition().z, start.z - 0.5f); // the sample car's nose points along -z

    // The stick pulled back while rolling forward: the brake, and no throttle.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, 1, 32767), 0) << SDL_GetError();
    Input();
    EXPECT_FLOAT_EQ(driver->GetLastInput().throttle, 0.0f);
    EXPECT_FLOAT_EQ(driver->GetLastInput().brake, 1.0f);
}

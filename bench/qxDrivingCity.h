// What the benchmarks of the sample city in motion share: a game folder with the city and the sample cars
// (and, for a crowd, the sample pedestrians), the city loaded into a game world the way the root loads it,
// cars placed on the streets that run along x, and the step that keeps them driving.
#pragma once

#include "bench/qxRunFolder.h"
#include "tools/SampleCars.h"
#include "tools/SamplePedestrians.h"
#include "tools/SampleWorld.h"

#include "base/qxFileSystem.h"
#include "base/qxFileWriter.h"
#include "core/ResourceFactory.h"
#include "core/qxEngine.h"
#include "core/qxNullVideoDevice.h"
#include "physics/qxPhysicsLibrary.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityCamera.h"

#include <ode/ode.h>

#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

inline constexpr float kDrivingStep = 1.0f / 75.0f;

// A game folder of the run's own in the temporary folder with the sample city and cars, loose, made current for
// its life.
class qxDrivingCityFolder
{
  public:
    qxDrivingCityFolder(const std::string& name, bool withPedestrians) : m_folder(name)
    {
        if (!m_folder.IsMade())
            return;
        std::filesystem::create_directories("Maps");
        const std::vector<uint8_t> bytes = SampleWorldBytes(SampleCity(4));
        qxFileWriter out(u"Maps\\World.QXW");
        out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        RemoveAllFileSources();
        MountGameFolder();
        WriteSampleCars();
        if (withPedestrians)
            WriteSamplePedestrians();
    }

  private:
    qxRunFolder m_folder;
};

// Runs the world's loading steps to their ends; false when the world failed to load.
inline bool LoadDrivingCity(qxGameWorld& root)
{
    root.GetWorld().SetFileName(u"Maps\\World.QXW");
    for (const qxLoadStep& step : qxWorld::LoadSteps())
    {
        int32_t counter = 0;
        while (step(root.GetWorld(), counter) != 1.0f)
        {
        }
    }
    return !root.GetWorld().HasLoadFailed();
}

// The run's ODE, game folder, headless engine (the null video device) and game world root with the city loaded,
// and the sample car type.
class qxDrivingCity
{
  public:
    qxDrivingCity(const std::string& folderName, bool withPedestrians) : m_folder(folderName, withPedestrians)
    {
        engine.SetConsoleFileName(u"");
        engine.Startup(0);
        video = new qxNullVideoDevice(800, 600);
        engine.Init(std::unique_ptr<qxVideoDevice>(video), nullptr, nullptr, u"English");
        if (video->GetResources().textures.GetSearchFolders().empty())
            video->GetResources().textures.AddSearchFolder(u"Textures");
        dRandSetSeed(1);
        qxGameWorldServices services;
        services.engine = &engine;
        services.video = video;
        root = std::make_unique<qxGameWorld>(services);
        m_loaded = LoadDrivingCity(*root);
        carType = std::make_unique<qxCarType>();
        carType->Load(u"Sample.QXC", false, {video, nullptr});
    }
    ~qxDrivingCity()
    {
        carType.reset();
        root.reset();
        engine.Shutdown();
    }
    qxDrivingCity(const qxDrivingCity&) = delete;
    qxDrivingCity& operator=(const qxDrivingCity&) = delete;

    bool IsUsable() const { return m_loaded && carType->IsUsable(); }
    // A car of the sample type at the lane point, heading +x at full throttle.
    std::unique_ptr<qxCar> MakeCar(int32_t lane, float laneSpacing) const;

  private:
    // ODE is started around the worlds of the run, as the program does around its game.
    const qxPhysicsLibrary m_physics;
    const qxDrivingCityFolder m_folder;
    bool m_loaded = false;

  public:
    qxEngine engine;
    qxNullVideoDevice* video = nullptr;
    std::unique_ptr<qxGameWorld> root;
    std::unique_ptr<qxCarType> carType;
};

// Heading +x along the three streets that run along x (z = -500, 0, 500), four lanes each, `laneSpacing` apart
// around the street's middle, spaced along the street.
inline qxVector3 DrivingLanePoint(int32_t index, float laneSpacing)
{
    const int32_t lane = index % 12;
    const float z =
        -500.0f + 500.0f * static_cast<float>(lane / 4) + laneSpacing * (static_cast<float>(lane % 4) - 1.5f);
    const float x = -900.0f + 340.0f * static_cast<float>(index / 12);
    return {x, 0.0f, z};
}

inline qxQuaternion DrivingHeading()
{
    return qxCarFrame::Yaw(std::numbers::pi_v<float> / 2.0f).ToQuaternion();
}

// One fixed step of the world with the cars in gear; a car that nears the city's edge goes back to the street's
// start with its velocity.
inline void DriveStep(qxGameWorld& root, const std::vector<std::unique_ptr<qxCar>>& cars)
{
    const qxQuaternion heading = DrivingHeading();
    for (const std::unique_ptr<qxCar>& car : cars)
    {
        car->SetGear(car->ChooseGear(0.1f));
        const qxVector3 position = car->GetPosition();
        if (position.x > 800.0f)
        {
            const qxVector3 local = qxCarFrame::FromQuaternion(car->GetOrientation()).ToLocal(car->GetVelocity());
            car->SetPlacement({position.x - 1700.0f, 0.0f, position.z}, heading, local);
        }
    }
    root.GetWorld().RunStep(kDrivingStep);
}

inline std::unique_ptr<qxCar> qxDrivingCity::MakeCar(int32_t lane, float laneSpacing) const
{
    std::unique_ptr<qxCar> car = qxCar::Create(CarServices(*root, video, nullptr, nullptr), *carType, 0);
    car->Spawn(DrivingLanePoint(lane, laneSpacing), DrivingHeading(), {}, 0);
    car->SetThrottle(1.0f);
    return car;
}

// The player's view from beyond the south edge of the city toward its centre (-z).
inline void LookAtCityFromSouth(qxEntityCamera& camera)
{
    camera.frustum.position = {0.0f, 50.0f, 1400.0f};
    camera.qxCamera::Update();
    if (camera.GetView().m[2][2] > 0.0f)
    {
        camera.orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
        camera.qxCamera::Update();
    }
}

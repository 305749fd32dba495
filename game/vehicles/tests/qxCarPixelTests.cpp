// The sample car drawn in the sample city on the GL device (headless EGL on llvmpipe), seen by the follow
// camera: the body in its paint, the dented and the wrecked models, the front wheels steering, the brake
// lights' halos glowing with the headlights and growing when the car brakes, the flame thrower's blades. The frames are
// kept as PNGs when MORVANE_TEST_OUTPUT names a folder.
#include "world/tests/qxCityPixelFixture.h"

#include "effects/qxParticle.h"
#include "render/qxMeshInstance.h"
#include "tools/SampleCars.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarDamage.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

constexpr float kStep = 1.0f / 75.0f;
// On the street south of the centre, heading north (-z).
constexpr qxVector3 kCarAt{0.0f, 0.0f, 150.0f};

int32_t Brightness(uint32_t pixel)
{
    return static_cast<int32_t>(((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255));
}

int32_t Red(uint32_t pixel)
{
    return static_cast<int32_t>((pixel >> 16) & 255);
}

int32_t Blue(uint32_t pixel)
{
    return static_cast<int32_t>(pixel & 255);
}

// Pixels the car changed from the empty street whose red stands out from green and blue: the first paint
// job's body.
int32_t RedCount(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& empty)
{
    int32_t count = 0;
    for (size_t i = 0; i < frame.size() && i < empty.size(); ++i)
    {
        const uint32_t pixel = frame[i];
        const bool red = Red(pixel) > Blue(pixel) + 40 && Red(pixel) > static_cast<int32_t>((pixel >> 8) & 255) + 40;
        count += red && (pixel & 0xFFFFFF) != (empty[i] & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

class qxCarPixels : public qxCityPixelTest
{
  protected:
    void SetUp() override
    {
        qxCityPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleCars());
        m_type = std::make_unique<qxCarType>();
        m_type->Load(u"Sample.QXC", false, {m_device, nullptr});
        ASSERT_TRUE(m_type->IsUsable());
        m_car = qxCar::Create(CarServices(*m_root, m_device, nullptr, nullptr), *m_type, 0);
        ASSERT_NE(m_car, nullptr);
        m_car->Spawn(kCarAt, {}, {}, 0);
        Behind();
        Run(0.5f);
    }

    void TearDown() override
    {
        // The car and its type hold the device's resources.
        m_car.reset();
        m_type.reset();
        qxCityPixelTest::TearDown();
    }

    // The chase view: behind the car and above it, looking down at it.
    void Behind()
    {
        m_camera.frustum.position = kCarAt + qxVector3{0.0f, 35.0f, 110.0f};
        m_camera.orientation = {};
        m_camera.orientation.RotateAxisPost({1.0f, 0.0f, 0.0f}, std::atan2(25.0f, 110.0f));
        m_camera.Update();
    }

    // Beside the car on its right, low, looking across at its front wheel.
    void Beside()
    {
        m_camera.frustum.position = kCarAt + qxVector3{90.0f, 10.0f, -21.0f};
        m_camera.orientation = {};
        m_camera.orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, -1.5707963f);
        m_camera.Update();
    }

    void Run(float seconds)
    {
        for (int32_t i = 0; i < static_cast<int32_t>(seconds / kStep + 0.5f); ++i)
            m_root->GetWorld().RunStep(kStep);
    }

    // The brightest pixel within two of the point's.
    int32_t PeakAround(const std::vector<uint32_t>& frame, const qxVector3& point) const
    {
        const qxPoint p = m_camera.ProjectPoint(point);
        int32_t peak = 0;
        for (int32_t dy = -2; dy <= 2; ++dy)
        {
            for (int32_t dx = -2; dx <= 2; ++dx)
            {
                const int32_t x = static_cast<int32_t>(p.x) + dx;
                const int32_t y = static_cast<int32_t>(p.y) + dy;
                if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
                    peak = std::max(peak, Brightness(frame[static_cast<size_t>(y * kWidth + x)]));
            }
        }
        return peak;
    }

    std::unique_ptr<qxCarType> m_type;
    std::unique_ptr<qxCar> m_car;
};

TEST_F(qxCarPixels, TheFollowCameraSeesTheCarInItsPaintThenDentedThenWrecked)
{
    // The roof's middle, in the first chassis model.
    const qxVector3 roof = m_car->GetBounds().centre + qxVector3{0.0f, m_car->GetBounds().halfExtents.y * 0.9f, 0.0f};
    m_car->SetHiddenFromOwnLight(true);
    const std::vector<uint32_t> empty = DrawFrame("CarNone.png");
    m_car->SetHiddenFromOwnLight(false);
    const std::vector<uint32_t> healthy = DrawFrame("CarHealthy.png");
    EXPECT_TRUE(m_car->IsVisible());
    // The first paint job is red.
    EXPECT_NE(At(healthy, roof) & 0xFFFFFF, At(empty, roof) & 0xFFFFFF);
    EXPECT_GT(Red(At(healthy, roof)), Blue(At(healthy, roof)) + 40);
    EXPECT_GT(Differing(healthy, empty), 500);

    // Dented: a lower roof, so less of the red body shows.
    m_car->SetHealth(300.0f);
    const std::vector<uint32_t> dented = DrawFrame("CarDamaged.png");
    EXPECT_GT(Differing(dented, healthy), 50);
    EXPECT_LT(RedCount(dented, empty), RedCount(healthy, empty) - 20);

    // Wrecked: the dark wreck model, hardly any red left.
    m_car->SetHealth(0.0f);
    const std::vector<uint32_t> wreck = DrawFrame("CarWreck.png");
    EXPECT_GT(Differing(wreck, dented), 200);
    EXPECT_LT(RedCount(wreck, empty) * 4, RedCount(healthy, empty));
}

TEST_F(qxCarPixels, TheFrontWheelsSteer)
{
    Beside();
    m_car->SetSteering(0.0f);
    Run(0.1f);
    const std::vector<uint32_t> straight = DrawFrame("CarWheelStraight.png");
    m_car->SetSteering(1.0f);
    Run(0.1f);
    const std::vector<uint32_t> steered = DrawFrame("CarWheelSteered.png");
    EXPECT_GT(Differing(straight, steered), 20);
}

TEST_F(qxCarPixels, BrakeLightHalosGlowWithTheHeadlightsAndGrowUnderBraking)
{
    m_car->SetHeadlights(false);
    m_car->SetBrake(0.0f);
    Run(0.5f);
    DrawFrame("CarLightsOff.png");
    const std::vector<uint32_t> off = DrawFrame("CarLightsOff.png");
    const qxVector3 light = m_car->GetBrakeLightHalos()[0]->position;

    m_car->SetHeadlights(true);
    Run(0.5f);
    DrawFrame("CarLightsOn.png");
    const std::vector<uint32_t> on = DrawFrame("CarLightsOn.png");
    EXPECT_GT(PeakAround(on, light), PeakAround(off, light) + 60);

    // Braking hard: the glow goes from 0.75 to 1, and the halos cover more of the screen.
    m_car->SetBrake(1.0f);
    m_car->SetThrottle(0.0f);
    Run(1.0f);
    DrawFrame("CarBraking.png");
    const std::vector<uint32_t> braking = DrawFrame("CarBraking.png");
    EXPECT_GT(Differing(braking, off), Differing(on, off));
}

TEST_F(qxCarPixels, TheShownModelGetsItsDoorsAndFlapsAndItsWheelNodesTurnAndSteer)
{
    qxCar& car = *m_car;
    DrawFrame("CarParts.png");
    // The parts come with the step after the draw.
    Run(kStep);
    qxMeshInstance* const body = car.GetShownModel();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body, car.ChooseModel());
    // The sample chassis: two doors and the bonnet, in node order.
    ASSERT_EQ(car.GetDamageObjects().size(), 3u);
    EXPECT_EQ(car.GetDamageObjects()[0]->door, 1);
    EXPECT_EQ(car.GetDamageObjects()[1]->door, 1);
    EXPECT_EQ(car.GetDamageObjects()[2]->door, 0);
    EXPECT_NE(car.GetDamageObjects()[0]->box, nullptr);
    EXPECT_EQ(car.GetDamageObjects()[2]->box, nullptr);
    // The left door opens the other way from the right one.
    EXPECT_LT(car.GetDamageObjects()[0]->minAngle, 0.0f);
    EXPECT_GT(car.GetDamageObjects()[1]->maxAngle, 0.0f);

    // A steered front wheel's node turns about y; a rear one does not.
    car.SetWheelAngle(0.4f);
    car.SetSteerLimit(1.0f);
    DrawFrame("CarParts.png");
    int32_t wheels = 0;
    for (const qxMeshNode& node : body->nodes)
    {
        if (node.classification == 1 || node.classification == 3)
        {
            ++wheels;
            const float turn = std::fabs(node.rotation.y);
            if (node.classification == 1)
                EXPECT_GT(turn, 0.1f);
            else
                EXPECT_LT(turn, 1e-3f);
        }
    }
    EXPECT_EQ(wheels, 2);

    // Damaged below three quarters: the second chassis model, with parts of its own.
    const qxCar::DamageObject* const before = car.GetDamageObjects()[0].get();
    car.SetHealth(300.0f);
    DrawFrame("CarParts.png");
    Run(kStep);
    EXPECT_NE(car.GetShownModel(), body);
    EXPECT_EQ(car.GetDamageObjects().size(), 3u);
    EXPECT_NE(car.GetDamageObjects()[0].get(), before);

    // A door that came off is drawn where it fell, in the world; a model change puts it back on.
    car.SetHealth(500.0f);
    DrawFrame("CarParts.png");
    Run(kStep);
    qxCar::DamageObject& door = *car.GetDamageObjects()[0];
    const auto index = static_cast<size_t>(door.nodeIndex);
    door.health = 0.0f;
    door.position = {100.0f, 1.0f, 100.0f};
    Run(kStep);
    EXPECT_EQ(body->nodes[index].inheritsWorld, 0);
    EXPECT_LT(body->nodes[index].position.y, 1.0f);
    car.SetHealth(300.0f);
    DrawFrame("CarParts.png");
    Run(kStep);
    const qxMeshNode& loaded = body->GetMesh()->data.nodes[index];
    EXPECT_EQ(body->nodes[index].inheritsWorld, 1);
    EXPECT_EQ(body->nodes[index].position.x, loaded.position.x);
    EXPECT_EQ(body->nodes[index].position.y, loaded.position.y);
}

TEST_F(qxCarPixels, TheFlameThrowersBladesBurnAheadOfTheCarOnlyWhileItFires)
{
    qxCarWeapon* const weapon = GiveCarFlamerNewHandle(m_root->GetCarWeapons(), m_car.get(), 1);
    ASSERT_NE(weapon, nullptr);
    auto& flamer = static_cast<qxCarFlamer&>(*weapon);
    Beside();
    flamer.StartFire();
    Run(0.5f);
    DrawFrame("CarFlamerOn.png");
    const std::vector<uint32_t> on = DrawFrame("CarFlamerOn.png");
    // The same moment with the flames out: only the blades differ.
    flamer.intensity = 0.0f;
    DrawFrame("CarFlamerOff.png");
    const std::vector<uint32_t> off = DrawFrame("CarFlamerOff.png");
    // Faint, additive blades (the brightest at alpha 0.23) against a bright street: a few hundred pixels.
    EXPECT_GT(Differing(on, off), 200) << "the blades reach forward from the mounts";
}

} // namespace

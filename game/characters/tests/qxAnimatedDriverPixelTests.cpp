// The sample driver drawn in the sample car's seat on the GL device (headless EGL on llvmpipe), seen from the
// car's left by the follow camera: the seated driver's head shows above the roof over the seat, and nothing
// while the driver is not in the scene. The frames are kept as PNGs when MORVANE_TEST_OUTPUT names a folder.
#include "world/tests/qxCityPixelFixture.h"

#include "tools/SampleCars.h"
#include "tools/SampleDrivers.h"

#include "characters/qxAnimatedDriver.h"
#include "characters/qxDriverDefinition.h"
#include "core/qxEntityManager.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{

constexpr float kStep = 1.0f / 75.0f;
constexpr qxVector3 kCarAt{0.0f, 0.0f, 150.0f};

class qxAnimatedDriverPixels : public qxCityPixelTest
{
  protected:
    void SetUp() override
    {
        qxCityPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleCars());
        ASSERT_TRUE(WriteSampleDriver(u"Sample"));
        m_type = std::make_unique<qxCarType>();
        m_type->Load(u"Sample.QXC", false, {m_device, nullptr});
        ASSERT_TRUE(m_type->IsUsable());
        m_car = qxCar::Create(CarServices(*m_root, m_device, nullptr, nullptr), *m_type, 0);
        ASSERT_NE(m_car, nullptr);
        m_car->Spawn(kCarAt, {}, {}, 0);
        auto definition = std::make_unique<qxDriverDefinition>();
        definition->Load(u"Sample.QXC");
        m_driver =
            std::make_unique<qxAnimatedDriver>(std::move(definition), *m_car, AnimatedDriverServices(*m_root, nullptr));
        m_root->GetEntityManager().AddObject(m_driver.get());
        // On the car's left, a little above the roof, looking across at the seat.
        m_camera.frustum.position = kCarAt + qxVector3{-90.0f, 14.0f, 0.0f};
        m_camera.orientation = {};
        m_camera.orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, 1.5707963f);
        m_camera.Update();
        for (int32_t i = 0; i < 38; ++i)
            m_root->GetWorld().RunStep(kStep);
    }

    void TearDown() override
    {
        if (m_driver != nullptr && m_driver->GetManager() != nullptr)
            m_root->GetEntityManager().RemoveObject(m_driver.get());
        // The driver, the car and its type hold the device's resources.
        m_driver.reset();
        m_car.reset();
        m_type.reset();
        qxCityPixelTest::TearDown();
    }

    std::vector<uint32_t> DrawFrame(const char* png)
    {
        // The first frame lets the car answer its visibility; the driver shows with it.
        qxCityPixelTest::DrawFrame();
        std::vector<uint32_t> pixels = qxCityPixelTest::DrawFrame();
        if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
        {
            std::filesystem::create_directories(output);
            WritePng(std::filesystem::path(output) / png, pixels, kWidth, kHeight);
        }
        return pixels;
    }

    std::unique_ptr<qxCarType> m_type;
    std::unique_ptr<qxCar> m_car;
    std::unique_ptr<qxAnimatedDriver> m_driver;
};

} // namespace

TEST_F(qxAnimatedDriverPixels, TheSeatedDriversHeadShowsAboveTheRoofAndNothingWhenGone)
{
    const std::vector<uint32_t> seated = DrawFrame("DriverSeated.png");
    EXPECT_TRUE(m_car->IsVisible());
    // The sample car's seat is a unit above the body's middle: the pelvis and chest sit inside the body, the
    // head shows above the roof.
    const qxMatrix seat = m_driver->GetSeatMatrix();
    const qxVector3 chest = qxVector3(0.0f, 4.5f, 0.0f).TransformPoint(seat);
    const qxVector3 head = qxVector3(0.0f, 8.5f, 0.0f).TransformPoint(seat);
    const qxVector3 above = qxVector3(0.0f, 16.0f, 0.0f).TransformPoint(seat);
    ASSERT_LT(chest.y, m_car->GetBounds().centre.y + m_car->GetBounds().halfExtents.y);
    ASSERT_GT(head.y, m_car->GetBounds().centre.y + m_car->GetBounds().halfExtents.y);

    m_root->GetEntityManager().RemoveObject(m_driver.get());
    const std::vector<uint32_t> gone = DrawFrame("DriverGone.png");
    EXPECT_EQ(At(seated, chest) & 0xFFFFFF, At(gone, chest) & 0xFFFFFF);
    EXPECT_NE(At(seated, head) & 0xFFFFFF, At(gone, head) & 0xFFFFFF);
    EXPECT_EQ(At(seated, above) & 0xFFFFFF, At(gone, above) & 0xFFFFFF);
    EXPECT_GT(Differing(seated, gone), 20);
}

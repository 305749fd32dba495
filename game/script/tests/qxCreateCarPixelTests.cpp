// The mission editor's view of a car action in the sample city on the GL device (headless EGL on llvmpipe): the
// car the action would make stands at its pose in its paint, only while the editor shows the action's script.
// The frames are kept as PNGs when MORVANE_TEST_OUTPUT names a folder.
#include "world/tests/qxCityPixelFixture.h"

#include "net/qxServerRouter.h"
#include "render/qxMeshInstance.h"
#include "script/actions/qxCarPreviewTable.h"
#include "script/actions/qxCreateCar.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameEditorView.h"
#include "tools/SampleCars.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

// On the street south of the centre.
constexpr qxVector3 kCarAt{0.0f, 0.0f, 150.0f};

int32_t Red(uint32_t pixel)
{
    return static_cast<int32_t>((pixel >> 16) & 255);
}

int32_t Blue(uint32_t pixel)
{
    return static_cast<int32_t>(pixel & 255);
}

// The editor with one script open, or none.
class qxOneScriptView : public qxGameEditorView
{
  public:
    qxEntityManager* GetActiveScriptScene() override { return scene; }
    std::vector<int32_t> GetSelectedHandles() override { return {}; }
    void NotePosesTaken() override {}
    qxEntityManager* scene = nullptr;
};

class qxCarPreviewPixels : public qxCityPixelTest
{
  protected:
    void SetUp() override
    {
        qxCityPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleCars());
        m_types = std::make_unique<qxCarTypeTable>(qxCarTypeServices{m_device, nullptr});
        m_types->LoadCarTypes(false);
        ASSERT_GE(m_types->FindCarType(u"Sample", false), 0);
        m_root->SetCarTypes(m_types.get());
        m_scripts.carTypes = m_types.get();
        m_scripts.stage = m_root->GetScriptStage();
        m_action = std::make_unique<qxCreateCar>(&m_scripts);
        m_action->carType = u"Sample";
        m_action->position = kCarAt;
        m_script.AddObject(m_action.get());
        m_root->SetEditorView(&m_editor);

        // Behind the car's place and above it, looking down at it.
        m_camera.frustum.position = kCarAt + qxVector3{0.0f, 35.0f, 110.0f};
        m_camera.orientation = {};
        m_camera.orientation.RotateAxisPost({1.0f, 0.0f, 0.0f}, std::atan2(25.0f, 110.0f));
        m_camera.Update();
    }

    void TearDown() override
    {
        if (m_root != nullptr)
            m_root->SetEditorView(nullptr);
        if (m_action != nullptr)
            m_script.RemoveObject(m_action.get());
        m_action.reset();
        m_scripts.stage = {};
        if (m_root != nullptr)
            m_root->SetCarTypes(nullptr);
        // The types hold the device's textures; the previews go with the root.
        m_types.reset();
        qxCityPixelTest::TearDown();
    }

    // The middle of a car resting at the action's place, at the height of the top of its painted lower body
    // (the cabin's glass stands on it).
    qxVector3 BodyMiddle()
    {
        const int32_t index = m_types->FindCarType(u"Sample", false);
        qxMeshInstance* const model = m_root->GetCarPreviews().Get(index, *m_types->GetType(index), 0);
        EXPECT_NE(model, nullptr);
        if (model == nullptr)
            return kCarAt;
        // The body box rests on the action's place.
        const qxBox& body = m_types->GetType(index)->bodyBox;
        return kCarAt + qxVector3{model->box.centre.x, 1.25f * body.halfExtents.y, model->box.centre.z};
    }

    std::unique_ptr<qxCarTypeTable> m_types;
    qxScriptServices m_scripts;
    // The editor's scene of the open script; the action is ours.
    qxServerRouter m_script;
    std::unique_ptr<qxCreateCar> m_action;
    qxOneScriptView m_editor;
};

TEST_F(qxCarPreviewPixels, TheEditorShowsTheActionsCarAtItsPlaceInItsPaint)
{
    // The script is not shown: the street only, and no model made.
    const std::vector<uint32_t> street = DrawFrame("CarPreviewNone.png");
    EXPECT_EQ(m_root->GetCarPreviews().GetCount(), 0);

    m_editor.scene = &m_script;
    const std::vector<uint32_t> red = DrawFrame("CarPreviewRed.png");
    const qxVector3 body = BodyMiddle();
    EXPECT_NE(At(red, body) & 0xFFFFFF, At(street, body) & 0xFFFFFF);
    EXPECT_GT(Differing(red, street), 500);
    // The first paint job is red.
    EXPECT_GT(Red(At(red, body)), Blue(At(red, body)) + 40);

    // The second is blue; a colour past the last paint job shows the last, one below 0 the first.
    m_action->colour = 1;
    const std::vector<uint32_t> blue = DrawFrame("CarPreviewBlue.png");
    EXPECT_GT(Blue(At(blue, body)), Red(At(blue, body)) + 40);
    m_action->colour = 40;
    EXPECT_EQ(Differing(DrawFrame("CarPreviewPastLast.png"), blue), 0);
    m_action->colour = -3;
    EXPECT_EQ(Differing(DrawFrame("CarPreviewBelowFirst.png"), red), 0);
    EXPECT_EQ(m_root->GetCarPreviews().GetCount(), 2);

    // Turned a quarter round, the car lies across the street and covers another shape.
    m_action->rotation.RotateAxisPost({0.0f, 1.0f, 0.0f}, 1.5707963f);
    const std::vector<uint32_t> across = DrawFrame("CarPreviewAcross.png");
    EXPECT_GT(Differing(across, red), 200);
    EXPECT_GT(Red(At(across, body)), Blue(At(across, body)) + 40);

    // Moved away, the place is the street again.
    m_action->position = kCarAt + qxVector3{0.0f, 0.0f, -2000.0f};
    const std::vector<uint32_t> moved = DrawFrame("CarPreviewMoved.png");
    EXPECT_EQ(At(moved, body) & 0xFFFFFF, At(street, body) & 0xFFFFFF);
}

} // namespace

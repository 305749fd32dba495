// The sample character drawn through its own render message on the GL device (headless EGL on llvmpipe):
// its skinned body stands where it was placed, feet on the ground point, in the passes above 20 only. The
// frame is kept as a PNG when MORVANE_TEST_OUTPUT names a folder.
#include "effects/tests/qxEffectsPixelFixture.h"

#include "tools/SampleCharacters.h"
#include "tools/SampleModels.h"

#include "characters/qxCharacter.h"
#include "render/qxModelInstance.h"

namespace
{

class qxCharacterPixels : public qxEffectsPixels
{
  protected:
    void SetUp() override
    {
        qxEffectsPixels::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleModels());
        ASSERT_TRUE(WriteSamplePlayers());
        // A light from over the viewer's shoulder, half of it ambient.
        m_scene.SetParam(m_scene.AddParam(u"LightDir", 3, false), m_lightDir, 16);
        m_scene.SetParam(m_scene.AddParam(u"LightDiffuse", 3, false), m_lightDiffuse, 16);
        m_scene.SetParam(m_scene.AddParam(u"LightAmbient", 3, false), m_lightAmbient, 16);
        qxCharacterServices services;
        services.video = m_device.get();
        services.params = &m_scene;
        m_character = std::make_unique<qxCharacter>(services, u"Player\\Sample");
    }

    void ReleaseRenderers() override { m_character.reset(); }

    std::unique_ptr<qxCharacter> m_character;
    float m_lightDir[4] = {0.0f, -0.5f, -1.0f, 0.0f};
    float m_lightDiffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float m_lightAmbient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
};

} // namespace

TEST_F(qxCharacterPixels, TheFigureStandsOnItsGroundPointInThePassesAboveTwenty)
{
    qxModelInstance* const body = m_character->GetBody();
    ASSERT_NE(body, nullptr);
    const auto bodyPasses = static_cast<uint32_t>(body->GetPassMask(0));
    ASSERT_NE(bodyPasses, 0u);
    ASSERT_EQ(bodyPasses >> 11, 0u) << "the body must draw in a pass the offset of 20 can reach";

    // 26 units tall, 70 in front of the camera, its feet 13 below the eye.
    const qxVector3 ground(0.0f, -13.0f, -70.0f);
    m_character->Teleport(ground, {}, 1);
    const float height = 16.0f * qxCharacter::kScale;

    // Asked in its own passes (n - 20 of the frame's), nothing shows.
    const std::vector<uint32_t> low = DrawFrame(bodyPasses, {m_character.get()});
    EXPECT_EQ(At(low, ground + qxVector3(0.0f, height / 2.0f, 0.0f)), kBackground);

    const std::vector<uint32_t> frame = DrawFrame(bodyPasses << 20, {m_character.get()});
    Keep("Character.png", frame);
    // The legs and the chest are covered; above the head, below the feet and well beside it, the clear colour.
    for (const float up : {0.2f, 0.5f, 0.8f})
        EXPECT_NE(At(frame, ground + qxVector3(0.0f, height * up, 0.0f)), kBackground) << up;
    EXPECT_EQ(At(frame, ground + qxVector3(0.0f, height + 4.0f, 0.0f)), kBackground);
    EXPECT_EQ(At(frame, ground + qxVector3(0.0f, -4.0f, 0.0f)), kBackground);
    EXPECT_EQ(At(frame, ground + qxVector3(15.0f, height / 2.0f, 0.0f)), kBackground);
    int32_t covered = 0;
    for (const uint32_t pixel : frame)
        covered += pixel != kBackground ? 1 : 0;
    EXPECT_GT(covered, 150);

    // Hidden, it is not drawn at all.
    m_character->present = 0;
    const std::vector<uint32_t> hidden = DrawFrame(bodyPasses << 20, {m_character.get()});
    EXPECT_EQ(At(hidden, ground + qxVector3(0.0f, height / 2.0f, 0.0f)), kBackground);
}

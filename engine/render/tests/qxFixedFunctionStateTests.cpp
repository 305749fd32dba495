// The shared fixed-function state: the material derived from the data's two parameters, lights with their
// specular and direction rules, missing parameters, and copies made only on change.
#include "render/qxFixedFunctionState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Param
{
    std::vector<float> floats;
    int32_t changeCount = 0;

    // The snapshot points into floats and copies nothing, so it must not be used after the Param
    // is gone or the vector has been resized. The Param's own address tells one parameter from
    // another.
    qxParamSnapshot Snapshot() const { return {this, changeCount, floats.data(), static_cast<int32_t>(floats.size())}; }
};

// Copies the four floats of one register, so that a whole register can be compared at once.
std::vector<float> RegisterOf(const qxFixedFunctionState& state, int32_t index)
{
    const float* const r = state.GetRegister(index);
    return {r[0], r[1], r[2], r[3]};
}

} // namespace

TEST(qxFixedFunctionState, MaterialFromEmissiveAndShininessOnlyOnChange)
{
    qxFixedFunctionState state;
    Param emissive{{0.25f, 0.5f, 0.0f, 1.0f}};
    Param shininess{{2.0f}};
    EXPECT_TRUE(state.SetMaterial(emissive.Snapshot(), shininess.Snapshot()));
    EXPECT_EQ(RegisterOf(state, qxFixedMaterialAmbient), (std::vector<float>{0.25f, 0.5f, 0.0f, 1.0f}));
    // Diffuse is one minus emissive in each colour channel, 1 - 0.25 = 0.75 for red, while alpha
    // stays 1.
    EXPECT_EQ(RegisterOf(state, qxFixedMaterialDiffuse), (std::vector<float>{0.75f, 0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(RegisterOf(state, qxFixedMaterialSpecular), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(state.GetRegister(qxFixedMaterialPower)[0], 32.0f);
    EXPECT_FALSE(state.SetMaterial(emissive.Snapshot(), shininess.Snapshot()));
    // A new change count with the same bytes copies nothing new.
    ++emissive.changeCount;
    EXPECT_FALSE(state.SetMaterial(emissive.Snapshot(), shininess.Snapshot()));
    // The value and the change count go up together: the count makes the state look again, and the
    // differing bytes make it copy.
    emissive.floats[0] = 1.0f;
    ++emissive.changeCount;
    EXPECT_TRUE(state.SetMaterial(emissive.Snapshot(), shininess.Snapshot()));
    EXPECT_EQ(state.GetRegister(qxFixedMaterialDiffuse)[0], 0.0f);
    // Gone from the chain after being found: (0, 0, 0, 1).
    EXPECT_TRUE(state.SetMaterial({}, shininess.Snapshot()));
    EXPECT_EQ(RegisterOf(state, qxFixedMaterialAmbient), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(qxFixedFunctionState, Lights)
{
    qxFixedFunctionState state;
    const Param colour{{0.5f, 0.25f, 1.0f, 1.0f}};
    const Param towards{{0.0f, 1.0f, 0.0f, 0.0f}};
    qxFixedLightParams light;
    light.type = 3;
    light.diffuse = colour.Snapshot();
    light.specular = colour.Snapshot();
    light.direction = towards.Snapshot();
    EXPECT_TRUE(state.SetLight(0, light));
    EXPECT_TRUE(state.SetLight(1, light));
    // A light takes four registers, with specular at 1, ambient at 2 and direction at 3. Light 0
    // gets its specular colour doubled, 0.5 to 1; light 1, given the same parameters, gets none.
    EXPECT_EQ(RegisterOf(state, qxFixedLights + 1), (std::vector<float>{1.0f, 0.5f, 2.0f, 2.0f}));
    EXPECT_EQ(RegisterOf(state, qxFixedLights + 4 + 1), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    // The parameter points towards the light and the register holds the opposite, so y 1 becomes
    // -1. Negative and positive zero compare equal here.
    EXPECT_EQ(RegisterOf(state, qxFixedLights + 3), (std::vector<float>{-0.0f, -1.0f, -0.0f, 0.0f}));
    EXPECT_FALSE(state.SetLight(0, light));

    // Without a direction parameter from the start the direction stays (0, 0, 0); no ambient stays zero.
    qxFixedLightParams bare;
    bare.type = 3;
    EXPECT_TRUE(state.SetLight(2, bare));
    EXPECT_EQ(RegisterOf(state, qxFixedLights + 8 + 3), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(RegisterOf(state, qxFixedLights + 8 + 2), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(qxFixedFunctionState, MatricesAndFog)
{
    qxFixedFunctionState state;
    EXPECT_TRUE(state.SetMatrix(qxFixedWorld, {})); // no "World": the identity
    EXPECT_EQ(RegisterOf(state, qxFixedWorld + 1), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(state.SetMatrix(qxFixedWorld, {}));
    Param view{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 5, 1}};
    EXPECT_TRUE(state.SetMatrix(qxFixedView, view.Snapshot()));
    // Sixteen floats fill four registers row by row, so the fourth holds the translation, z 5.
    EXPECT_EQ(RegisterOf(state, qxFixedView + 3), (std::vector<float>{0.0f, 0.0f, 5.0f, 1.0f}));
    EXPECT_FALSE(state.SetMatrix(qxFixedView, view.Snapshot()));
    state.ResetMatrices();
    EXPECT_EQ(RegisterOf(state, qxFixedView + 3), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    // The same snapshot has to count as new after a reset. If the state still remembered having
    // copied it, the identity would stay in place.
    EXPECT_TRUE(state.SetMatrix(qxFixedView, view.Snapshot()));

    EXPECT_EQ(state.GetPackedFogColor(), 0xFFFFFFFFu);
    const Param fog{{1.0f, 0.5f, 0.0f, 0.2f}};
    EXPECT_TRUE(state.SetFogColor(fog.Snapshot()));
    // The bytes are alpha, red, green, blue from the top. Alpha 0.2 * 255 = 51 is 0x33, and green
    // 0.5 * 255 = 127.5 is cut down to 127, 0x7F.
    EXPECT_EQ(state.GetPackedFogColor(), 0x33FF7F00u);
    EXPECT_EQ(state.GetRegister(qxFixedFogRange)[1], 10000.0f);
}

// The sprite and text batcher on the GL device (headless EGL, llvmpipe), read back pixel by pixel: sprites
// land texel for texel where they are placed, rotated quads cover the turned image, and caret-coloured text
// with its shadow shows where its measured advances say. A small sprite program stands in for the sprite
// materials: the texture it finds as "Tex0", times the vertex colour, blended by alpha.
#include "base/qxMemoryStream.h"
#include "core/qxTexture.h"
#include "platform/qxGLContext.h"
#include "render/qxGLVideo.h"
#include "render/qxQXTLoader.h"
#include "render/qxShader.h"
#include "render/qxVideoSpriteBatch.h"
#include "render/tests/qxSpritePixelHelpers.h"
#include "tools/SampleBuilder.h"
#include "ui/qxGDIFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

constexpr int32_t kSize = 64;

const char* const kVertexSource = R"(
layout(location = 0) in vec2 position;
layout(location = 4) in vec4 colour;
layout(location = 8) in vec2 uv;
out vec4 vertexColour;
out vec2 texel;
void main()
{
    vertexColour = colour;
    texel = uv;
    gl_Position = qx_FixClip(vec4(position, 0.0, 1.0));
}
)";

const char* const kFragmentSource = R"(
uniform sampler2D s0;
in vec4 vertexColour;
in vec2 texel;
out vec4 result;
void main()
{
    result = texture(s0, texel) * vertexColour;
    qx_AlphaTest(result.a);
}
)";

// Render states and values as the material files number them.
enum : int32_t
{
    kZEnable = 7,
    kSrcBlend = 19,
    kDestBlend = 20,
    kAlphaBlendEnable = 27,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
};

class SpriteProgramShader : public qxShader
{
  public:
    SpriteProgramShader(qxGLVideo* device, uint32_t program)
        : m_device(device), m_program(program), m_textureId(RegisterShaderParamName(u"Tex0"))
    {
    }
    int32_t FindStyleIndexById(uint32_t) override { return 0; }
    bool BeginPass(int32_t, int32_t) override { return true; }
    int32_t GetFragmentCount(int32_t, int32_t) override { return 1; }
    bool ApplyFragment(int32_t, int32_t, int32_t) override
    {
        m_device->SetProgram(m_program);
        const qxShaderParam* const texture = FindParamInChain(m_textureId);
        m_device->SetTextureStage(
            0, texture != nullptr ? static_cast<qxTexture*>(const_cast<void*>(texture->value.pointer)) : nullptr);
        m_device->SetRenderState(kZEnable, 0);
        m_device->SetRenderState(kAlphaBlendEnable, 1);
        m_device->SetRenderState(kSrcBlend, kBlendSrcAlpha);
        m_device->SetRenderState(kDestBlend, kBlendInvSrcAlpha);
        return true;
    }

  private:
    qxGLVideo* m_device;
    uint32_t m_program;
    int32_t m_textureId;
};

class SpritePixelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        qxGLContext* const context = qxGLContext::CreateHeadless(kSize, kSize);
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        device = std::make_unique<qxGLVideo>(context);
        std::vector<qxTexture*> none;
        ASSERT_TRUE(device->Init(nullptr, {kSize, kSize}, none));
        const uint32_t program = device->CreateProgram(kVertexSource, kFragmentSource);
        ASSERT_NE(program, 0u);
        batch = std::make_unique<qxVideoSpriteBatch>(device.get());
        shader = std::make_unique<SpriteProgramShader>(device.get(), program);
        shader->SetParent(batch.get());
        device->BeginScene();
        device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    }
    void TearDown() override
    {
        shader.reset();
        batch.reset();
        device.reset();
    }

    // A 4 x 4 A8R8G8B8 texture of distinct opaque texels, sampled by point.
    std::unique_ptr<qxTexture> Texels(int32_t width, int32_t height)
    {
        qxTextureDesc desc;
        desc.imageWidth = desc.surfaceWidth = width;
        desc.imageHeight = desc.surfaceHeight = height;
        std::unique_ptr<qxTexture> texture(device->CreateTexture(desc));
        std::vector<uint32_t> texels;
        for (int32_t i = 0; i < width * height; ++i)
            texels.push_back(Texel(i));
        texture->Upload({0, 0, width, height}, 0, {texels.data(), width * 4}, qxFormatA8R8G8B8);
        texture->SetFiltering(false);
        texture->SetMipmapping(false);
        return texture;
    }
    static uint32_t Texel(int32_t i) { return 0xFF000000u | static_cast<uint32_t>(i * 16) << 16 | 0x00FF00u; }

    std::unique_ptr<qxGLVideo> device;
    std::unique_ptr<qxVideoSpriteBatch> batch;
    std::unique_ptr<SpriteProgramShader> shader;
};

constexpr uint32_t kBackground = 0xFF0000FFu;

TEST_F(SpritePixelTest, SpriteLandsTexelForTexelWhereItIsPlaced)
{
    const auto texture = Texels(4, 4);
    batch->DrawSprite(texture.get(), {0, 0, 4, 4}, {10, 20}, {1.0f, 1.0f, 1.0f, 1.0f}, shader.get());
    // The same texels half as opaque over the background.
    batch->DrawSprite(texture.get(), {1, 1, 3, 3}, {40, 40}, {1.0f, 1.0f, 1.0f, 0.5f}, shader.get());
    const std::vector<uint32_t> pixels = PresentedFrame(*device);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    for (int32_t y = 19; y <= 24; ++y)
    {
        for (int32_t x = 9; x <= 14; ++x)
        {
            const bool inside = x >= 10 && x < 14 && y >= 20 && y < 24;
            const uint32_t expected = inside ? Texel((y - 20) * 4 + (x - 10)) : kBackground;
            EXPECT_TRUE(NearPixel(pixels[static_cast<size_t>(y * kSize + x)], expected))
                << x << "," << y << ": " << std::hex << pixels[static_cast<size_t>(y * kSize + x)];
        }
    }
    const uint32_t blended = pixels[40 * kSize + 40];
    // Colour channels blended by alpha (the target's own alpha is blended too, so it is not compared).
    EXPECT_TRUE(NearPixel(blended & 0xFFFFFFu, (5u * 16 / 2) << 16 | 0x7F << 8 | 0x80)) << std::hex << blended;
    EXPECT_EQ(pixels[39 * kSize + 40], kBackground);
    EXPECT_EQ(pixels[42 * kSize + 40], kBackground);
}

TEST_F(SpritePixelTest, DxtOneBitAlphaBlockDrawsTransparentWhereDirect3DDoes)
{
    // Endpoints green below red pick the three-colour mode, where index 3 is transparent black. Rows of
    // indices: 0, 0, 1, 3.
    SampleQxtImage image;
    image.formatCode = 8;
    image.width = image.imageWidth = 4;
    image.height = image.imageHeight = 4;
    image.levels.push_back({0xE0, 0x07, 0x00, 0xF8, 0x00, 0x00, 0x55, 0xFF});
    qxMemoryStream stream(u"Block.QXT", SampleQxt(image));
    std::unique_ptr<qxTexture> texture(qxQXTLoader::LoadFromStream(stream, u"Block.QXT", *device));
    ASSERT_NE(texture, nullptr);
    texture->SetFiltering(false);
    batch->DrawSprite(texture.get(), {0, 0, 4, 4}, {8, 8}, {1.0f, 1.0f, 1.0f, 1.0f}, shader.get());
    const std::vector<uint32_t> pixels = PresentedFrame(*device);
    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * kSize + x)]; };
    for (int32_t x = 8; x < 12; ++x)
    {
        EXPECT_EQ(at(x, 8), 0xFF00FF00u) << x;
        EXPECT_EQ(at(x, 9), 0xFF00FF00u) << x;
        EXPECT_EQ(at(x, 10), 0xFFFF0000u) << x;
        EXPECT_EQ(at(x, 11), kBackground) << x;
    }
}

TEST_F(SpritePixelTest, RotatedQuadCoversTheTurnedImage)
{
    const auto texture = Texels(8, 4);
    // A quarter turn about (32, 32): the 8 x 4 image stands 4 wide and 8 high.
    batch->DrawSpriteRotated(texture.get(), {0, 0, 8, 4}, 0, {32, 32}, {0, 1, -1, 0}, 0, {1.0f, 1.0f, 1.0f, 1.0f},
                             shader.get());
    const std::vector<uint32_t> pixels = PresentedFrame(*device);
    int32_t covered = 0;
    for (int32_t y = 0; y < kSize; ++y)
    {
        for (int32_t x = 0; x < kSize; ++x)
        {
            const bool inside = x >= 30 && x < 34 && y >= 28 && y < 36;
            const bool drawn = pixels[static_cast<size_t>(y * kSize + x)] != kBackground;
            covered += drawn ? 1 : 0;
            EXPECT_EQ(drawn, inside) << x << "," << y;
        }
    }
    EXPECT_EQ(covered, 32);
}

TEST_F(SpritePixelTest, ColouredTextWithShadowAtItsMeasuredAdvances)
{
    // Box glyphs (MORVANE_FONTS=boxes): 8 x 16 cells at 12 points, ink inset one pixel; no blur, no glow.
    std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, false, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f},
                                            {0.0f, 0.0f, 0.0f, 1.0f}, device.get()));
    ASSERT_FLOAT_EQ(font->GetTextWidth(u"^1A^2B"), 16.0f);
    batch->DrawText(u"^1A^2B", font.get(), {10, 10}, {1.0f, 1.0f, 1.0f, 1.0f}, shader.get(), true);
    const std::vector<uint32_t> pixels = PresentedFrame(*device);
    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * kSize + x)]; };
    EXPECT_EQ(at(12, 15), 0xFFFF0000u) << "A in red";
    EXPECT_EQ(at(10, 15), kBackground) << "the cell's clear edge";
    EXPECT_EQ(at(20, 15), 0xFF00FF00u) << "B in green, one advance on";
    EXPECT_EQ(at(11, 11), 0xFFFF0000u);
    // The shadow: +5, +2 from each glyph, black at half the caller's alpha, under the glyphs.
    const auto shadowed = [&](int32_t x, int32_t y) { return NearPixel(at(x, y) & 0xFFFFFFu, 0x000080u); };
    EXPECT_TRUE(shadowed(29, 26)) << std::hex << at(29, 26);
    EXPECT_TRUE(shadowed(21, 26)) << std::hex << at(21, 26);
    EXPECT_TRUE(shadowed(16, 25)) << "seen through the glyph cell's clear part";
    EXPECT_EQ(at(30, 26), kBackground);
    EXPECT_EQ(at(21, 27), kBackground);
}

TEST_F(SpritePixelTest, AGroupShowsWhatSeparateCallsShowInFewerDraws)
{
    std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, false, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f},
                                            {0.0f, 0.0f, 0.0f, 1.0f}, device.get()));
    const auto texture = Texels(4, 4);
    // Translucent glyphs whose shadows fall over their neighbours, a text over a text, and a sprite of its own
    // texture between them: any change of order would change the blend.
    const auto scene = [&] {
        batch->DrawText(u"^1AB^3CD", font.get(), {2, 10}, {1.0f, 1.0f, 1.0f, 0.75f}, shader.get(), true);
        batch->DrawText(u"^2EF", font.get(), {6, 14}, {1.0f, 1.0f, 1.0f, 0.5f}, shader.get(), true);
        batch->DrawSprite(texture.get(), {0, 0, 4, 4}, {12, 16}, {1.0f, 1.0f, 1.0f, 0.5f}, shader.get());
        batch->DrawText(u"^4GH", font.get(), {10, 12}, {1.0f, 1.0f, 1.0f, 1.0f}, shader.get(), true);
    };
    scene();
    EXPECT_EQ(device->GetStats().drawCalls, 4) << "a text is one draw";
    const std::vector<uint32_t> separate = PresentedFrame(*device);

    device->BeginScene();
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    {
        const qxSpriteGroup group(batch.get());
        scene();
    }
    EXPECT_EQ(device->GetStats().drawCalls, 3) << "the first two texts share one draw";
    EXPECT_EQ(PresentedFrame(*device), separate);
}

} // namespace

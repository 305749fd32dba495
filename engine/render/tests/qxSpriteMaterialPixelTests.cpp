// The batcher through the sample folder's sprite materials on the GL device (headless EGL): the shaders the
// batcher loads itself find its "World" and "Tex0", draw sprites texel for texel, and caret-coloured text
// with its shadow blended by alpha.
#include "base/qxFileSystem.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "core/qxTexture.h"
#include "platform/qxGLContext.h"
#include "render/qxGLVideo.h"
#include "render/qxMaterialShader.h"
#include "render/qxVideoSpriteBatch.h"
#include "render/tests/qxSpritePixelHelpers.h"
#include "ui/qxGDIFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace
{

constexpr int32_t kSize = 64;
// Opaque blue as A8R8G8B8, the same colour SetUp clears to; the two have to change together.
constexpr uint32_t kBackground = 0xFF0000FFu;

// Sets up a device that finds its shaders in the sample folder, with the scene already begun and
// cleared. A test only draws, then calls PresentedFrame, which ends the scene.
class SpriteMaterialTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(qxSampleFolder::IsSet()) << "run through CTest, which builds the sample folder first";
        // The folder is optional so that it is entered only after the check above has passed.
        m_folder.emplace();

        qxGLContext* const context = qxGLContext::CreateHeadless(kSize, kSize);
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        device = std::make_unique<qxGLVideo>(context);
        // The search folder and the loader must be in place before the batcher is made, since it
        // loads its own shaders through the device.
        device->GetResources().shaders.AddSearchFolder(u"Shaders");
        device->SetShaderLoader(qxMaterialShader::Load);
        std::vector<qxTexture*> none;
        ASSERT_TRUE(device->Init(nullptr, {kSize, kSize}, none));
        batch = std::make_unique<qxVideoSpriteBatch>(device.get());
        device->BeginScene();
        device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    }
    // Runs against the order of SetUp: the batcher works on the device, so it goes first, and the
    // folder goes last.
    void TearDown() override
    {
        batch.reset();
        device.reset();
        m_folder.reset();
    }

    std::optional<qxSampleFolder> m_folder;
    std::unique_ptr<qxGLVideo> device;
    std::unique_ptr<qxVideoSpriteBatch> batch;
};

TEST_F(SpriteMaterialTest, SpritesAndShadowedColouredTextThroughTheSpriteMaterials)
{
    ASSERT_NE(batch->GetAlphaShader(), nullptr);
    ASSERT_NE(batch->GetSolidShader(), nullptr);
    ASSERT_NE(batch->GetAddShader(), nullptr);

    qxTextureDesc desc;
    desc.imageWidth = desc.surfaceWidth = 4;
    desc.imageHeight = desc.surfaceHeight = 4;
    // Held by the test body, as the font is, so both are released before TearDown destroys the
    // device.
    std::unique_ptr<qxTexture> texture(device->CreateTexture(desc));
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < 16; ++i)
        texels.push_back(0xFF000000u | i * 16 << 16 | 0x00FF00u);
    // The 16 is the length of a row in bytes, four texels of four bytes. Red rises by 16 from
    // texel to texel: texel 5 is 0xFF50FF00.
    texture->Upload({0, 0, 4, 4}, 0, {texels.data(), 16}, qxFormatA8R8G8B8);
    batch->DrawSprite(texture.get(), {0, 0, 4, 4}, {40, 40}, {1.0f, 1.0f, 1.0f, 1.0f}, batch->GetSolidShader());

    // Box glyphs (MORVANE_FONTS=boxes): 8 x 16 cells at 12 points, ink inset one pixel; no blur, no glow.
    std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, false, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f},
                                            {0.0f, 0.0f, 0.0f, 1.0f}, device.get()));
    batch->DrawText(u"^1A^2B", font.get(), {10, 10}, {1.0f, 1.0f, 1.0f, 1.0f}, batch->GetAlphaShader(), true);
    const std::vector<uint32_t> pixels = PresentedFrame(*device);
    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * kSize + x)]; };

    // Walks the sprite row by row: texel 6 is expected at (42, 41).
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_TRUE(NearPixel(at(40 + i % 4, 40 + i / 4), texels[static_cast<size_t>(i)]))
            << i << std::hex << " " << at(40 + i % 4, 40 + i / 4);
    // The sprite covers 40 to 43 both ways, so these two pixels lie just outside its left and
    // right edges.
    EXPECT_EQ(at(39, 40), kBackground);
    EXPECT_EQ(at(44, 43), kBackground);

    // The caret codes take no room: A fills the cell from x 10 to 17 and B the one from 18 to 25.
    EXPECT_TRUE(NearPixel(at(12, 15), 0xFFFF0000u)) << std::hex << at(12, 15);
    EXPECT_TRUE(NearPixel(at(20, 15), 0xFF00FF00u)) << std::hex << at(20, 15);
    EXPECT_EQ(at(10, 15), kBackground);
    // B's shadow lies 5 right and 2 down, with ink from x 24 to 29 and down to y 26, so this is
    // its last corner and x 30 is clear. Black at half alpha halves the blue to about 0x80; alpha
    // is masked off because it is blended too.
    EXPECT_TRUE(NearPixel(at(29, 26) & 0xFFFFFFu, 0x000080u)) << std::hex << at(29, 26);
    // A's shadow begins at x 16. Row 25 is the clear bottom edge of A's own cell, so the shadow
    // has to show through it.
    EXPECT_TRUE(NearPixel(at(16, 25) & 0xFFFFFFu, 0x000080u)) << std::hex << at(16, 25);
    EXPECT_EQ(at(30, 26), kBackground);
}

} // namespace

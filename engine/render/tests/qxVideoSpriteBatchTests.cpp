// The sprite and text batcher on the headless device: the vertices and indices it writes, where quads land
// (anchors, rotation, virtual resolution), texel-centre coordinates, buffer wrap-around, text with colour
// codes and shadow, and which calls share a draw.
#include "core/qxFont.h"
#include "core/qxIndexBuffer.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "render/qxShader.h"
#include "render/qxVideoSpriteBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{

// Glyphs of a 64 x 64 texture: character c at column (c % 8) x 8, row (c / 8 % 8) x 8, 6 x 8 texels,
// advance 7.
class GridFont : public qxFont
{
  public:
    explicit GridFont(qxVideoDevice& device, float margin = 0.0f)
    {
        qxTextureDesc desc;
        desc.imageWidth = desc.imageHeight = desc.surfaceWidth = desc.surfaceHeight = 64;
        m_textures.emplace_back(device.CreateTexture(desc));
        m_margin = margin;
    }
    void AddGlyphs(const qxString& characters) override
    {
        for (int32_t i = 0; i < characters.Length(); ++i)
        {
            // 'a' is 97, so column 97 % 8 = 1 and row 12 % 8 = 4 put it at (8, 32). Cells repeat
            // every 64 characters: '!' (33) shares the cell of 'a', so texture coordinates alone
            // do not tell such a pair apart.
            const float x = static_cast<float>(characters[i] % 8 * 8);
            const float y = static_cast<float>(characters[i] / 8 % 8 * 8);
            m_glyphs[characters[i]] = {m_textures[0].get(), {x, y, x + 6.0f, y + 8.0f}, 7.0f};
        }
    }
};

// A grid font whose characters from 'n' on live on a second texture, as a font with two pages has them.
class TwoPageFont : public GridFont
{
  public:
    explicit TwoPageFont(qxVideoDevice& device) : GridFont(device)
    {
        qxTextureDesc desc;
        desc.imageWidth = desc.imageHeight = desc.surfaceWidth = desc.surfaceHeight = 64;
        m_textures.emplace_back(device.CreateTexture(desc));
    }
    void AddGlyphs(const qxString& characters) override
    {
        // The base version must run first: it assigns whole glyphs with the first page as their
        // texture, and would undo the redirection if it came after. Rectangles and advances stay
        // as on the first page.
        GridFont::AddGlyphs(characters);
        for (int32_t i = 0; i < characters.Length(); ++i)
        {
            if (characters[i] >= u'n')
                m_glyphs[characters[i]].texture = m_textures[1].get();
        }
    }
};

// A sprite shader other than the default; the recording device never applies it.
class OtherShader : public qxShader
{
  public:
    int32_t FindStyleIndexById(uint32_t) override { return 0; }
    bool BeginPass(int32_t, int32_t) override { return true; }
    int32_t GetFragmentCount(int32_t, int32_t) override { return 1; }
    bool ApplyFragment(int32_t, int32_t, int32_t) override { return true; }
};

constexpr qxColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Clip space back to pixels loses a few bits of float; 1/1024 pixel is far below anything drawn.
float Snap(float pixels)
{
    // EXPECT_FLOAT_EQ allows a few units in the last place, a margin that shrinks towards zero, so
    // a coordinate meant to be 0 that comes back as 0.00003 would fail without this rounding.
    return std::round(pixels * 1024.0f) / 1024.0f;
}

// One decoded vertex. The four of a quad come in the order top-left, bottom-left, bottom-right,
// top-right, so tests read corner 0 for a quad's position and corner 2 for the opposite corner.
struct Corner
{
    float px, py; // back in viewport pixels
    uint32_t color;
    float u, v;
};

class SpriteBatchTest : public testing::Test
{
  protected:
    SpriteBatchTest() : m_device(1024, 768), m_batch(&m_device) {}

    // The vertices of every quad drawn so far (4 per quad), in viewport pixels of a drawing area of
    // `half` x 2.
    std::vector<Corner> Vertices(qxPoint half)
    {
        qxVertexBuffer* const buffer = m_batch.GetVertexStream()->vertices.get();
        // The write position serves as the vertex count, so a test that sets it back to 0 sees
        // only what it draws afterwards.
        const int32_t count = m_batch.GetVertexStream()->writePosition;
        const auto* bytes = static_cast<const uint8_t*>(buffer->Lock({0, count}, qxLockRead));
        std::vector<Corner> corners;
        for (int32_t i = 0; i < count; ++i)
        {
            qxSpriteVertex vertex;
            std::memcpy(&vertex, bytes + i * 20, 20);
            // Undoes the mapping to clip space, where y points up. With a half width of 512, pixel
            // 10 is stored as 10 / 512 - 1 = -0.98046875; adding 1 and multiplying by 512 gives 10
            // again.
            corners.push_back(
                {Snap((vertex.x + 1.0f) * half.x), Snap((1.0f - vertex.y) * half.y), vertex.color, vertex.u, vertex.v});
        }
        buffer->Unlock();
        return corners;
    }
    std::vector<Corner> Vertices() { return Vertices({512.0f, 384.0f}); }

    int32_t DrawCount() const
    {
        int32_t draws = 0;
        // rfind from position 0 can match only at the start, so this is a prefix test. The count
        // covers the device's whole log since the last ClearCalls.
        for (const std::string& call : m_device.Calls())
            draws += call.rfind("DrawIndexed", 0) == 0 ? 1 : 0;
        return draws;
    }

    // Declared before the batch, which is built with a pointer to it, so the device is constructed
    // first and destroyed last.
    qxNullVideoDevice m_device;
    qxVideoSpriteBatch m_batch;
};

TEST_F(SpriteBatchTest, QuadIsFourCornersTwoTrianglesAtTexelCentres)
{
    qxTextureDesc desc;
    desc.imageWidth = desc.imageHeight = desc.surfaceWidth = desc.surfaceHeight = 4;
    std::unique_ptr<qxTexture> texture(m_device.CreateTexture(desc));
    m_batch.DrawSprite(texture.get(), {0, 0, 2, 2}, {10, 20}, {1.0f, 0.5f, 0.0f, 1.0f}, nullptr);

    const std::vector<Corner> corners = Vertices();
    ASSERT_EQ(corners.size(), 4u);
    // Position, then texture coordinates. Half a texel is added on both edges: 0 becomes 0.5 / 4 =
    // 0.125 and 2 becomes 2.5 / 4 = 0.625.
    const float expected[4][4] = {
        {10, 20, 0.125f, 0.125f}, {10, 22, 0.125f, 0.625f}, {12, 22, 0.625f, 0.625f}, {12, 20, 0.625f, 0.125f}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(corners[i].px, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(corners[i].py, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(corners[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(corners[i].v, expected[i][3]) << i;
        EXPECT_EQ(corners[i].color, 0xFFFF7F00u);
    }
    qxIndexBuffer* const indices = m_batch.GetIndexStream()->indices.get();
    indices->Lock({0, 6}, qxLockRead);
    // Both triangles share the diagonal from corner 0 to corner 2 and wind clockwise on the
    // screen; swapping two indices of one would turn it away from the other, and back-face culling
    // would drop half the quad.
    const uint32_t order[6] = {0, 2, 1, 0, 3, 2};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(*indices->GetElement(i), order[i]);
    indices->Unlock();
    EXPECT_EQ(m_device.Calls().back(), "DrawIndexed 0 6 0 4 4");
    const qxShaderParam* const tex0 = m_batch.FindParamInChain(m_batch.GetTextureId());
    ASSERT_NE(tex0, nullptr);
    EXPECT_EQ(tex0->value.pointer, texture.get()) << "the sprite shaders find the batch's texture as Tex0";
    EXPECT_NE(m_batch.FindParamInChain(m_batch.GetWorldId()), nullptr);
    EXPECT_EQ(m_device.GetBoundDeclaration(), m_batch.GetDeclaration());
    ASSERT_EQ(m_batch.GetDeclaration()->GetElements().size(), 3u);
    EXPECT_EQ(m_batch.GetDeclaration()->GetElements()[1], (qxVertexElement{0, 8, 4, 0, 10, 0}));
}

TEST_F(SpriteBatchTest, AnchorsPlaceTheSpriteAndMoveItByTheScreen)
{
    struct Case
    {
        uint32_t sprite, screen;
        float left, top;
    };
    // The low digit of the flags acts vertically and the high digit horizontally. For a 20 x 10
    // sprite at (100, 100), 0x12 gives 100 - 10 = 90 and 100 - 5 = 95. Screen flags add a share of
    // 1024 x 768 instead: 0x12 gives 100 + 512 and 100 + 384. Both apply together, so the last
    // case is 80 + 1024 and 90 + 768, with no clipping to the screen.
    const Case cases[] = {
        {0x12, 0, 90, 95},       // centred on the position
        {0x06, 0, 100, 95},      // 0x02 wins over 0x04
        {0x24, 0, 80, 90},       // right and bottom edges
        {0x30, 0, 90, 100},      // 0x10 wins over 0x20
        {0, 0x12, 612, 484},     // moved by half the screen
        {0x24, 0x24, 1104, 858}, // the sprite's own edges, then moved by the whole screen
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sprite * 256 + c.screen);
        m_batch.GetVertexStream()->writePosition = 0;
        m_batch.GetIndexStream()->writePosition = 0;
        m_batch.DrawSpriteAligned(nullptr, {0, 0, 20, 10}, c.sprite, {100, 100}, c.screen, kWhite, nullptr);
        const std::vector<Corner> corners = Vertices();
        ASSERT_EQ(corners.size(), 4u);
        EXPECT_FLOAT_EQ(corners[0].px, c.left);
        EXPECT_FLOAT_EQ(corners[0].py, c.top);
        EXPECT_FLOAT_EQ(corners[2].px - corners[0].px, 20.0f);
        EXPECT_FLOAT_EQ(corners[2].py - corners[0].py, 10.0f);
    }
}

TEST_F(SpriteBatchTest, RotatedQuadTurnsTheImageAboutItsCentre)
{
    qxTextureDesc desc;
    desc.imageWidth = 8;
    desc.imageHeight = 4;
    desc.surfaceWidth = desc.surfaceHeight = 8;
    std::unique_ptr<qxTexture> texture(m_device.CreateTexture(desc));
    // A quarter turn: x' = -y, y' = x.
    m_batch.DrawSpriteRotated(texture.get(), {0, 0, 8, 4}, 0, {100, 50}, {0, 1, -1, 0}, 0, kWhite, nullptr);
    const std::vector<Corner> corners = Vertices();
    ASSERT_EQ(corners.size(), 4u);
    // The source's centre is (4, 2), so its top-left corner is (-4, -2) from it, turns to (2, -4)
    // and lands at (102, 46). Corners keep their order in the buffer: the first vertex is still
    // the image's top-left, though it now lies at the top right.
    const float expected[4][2] = {{102, 46}, {98, 46}, {98, 54}, {102, 54}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(corners[i].px, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(corners[i].py, expected[i][1]) << i;
    }
    EXPECT_FLOAT_EQ(corners[2].u, 8.5f / 8.0f) << "bottom-right takes the source's bottom-right texel";
}

TEST_F(SpriteBatchTest, BatchesAppendAndABatchReachingTheEndRestartsAtZero)
{
    m_batch.FillRect({0, 0, 10, 10}, kWhite, nullptr);
    m_batch.FillRect({0, 0, 10, 10}, kWhite, nullptr);
    EXPECT_EQ(m_batch.GetVertexStream()->writePosition, 8);
    EXPECT_EQ(m_batch.GetIndexStream()->writePosition, 12);
    // The base vertex marks where the latest batch starts, so the indices inside a batch can count
    // from 0.
    EXPECT_EQ(m_batch.GetVertexStream()->vertices->GetBaseVertex(), 4);

    // 4 vertices short of the end: the next quad would reach it exactly, so it starts again at 0.
    m_batch.GetVertexStream()->writePosition = qxVideoSpriteBatch::kCapacity - 4;
    m_batch.FillRect({0, 0, 10, 10}, kWhite, nullptr);
    EXPECT_EQ(m_batch.GetVertexStream()->vertices->GetBaseVertex(), 0);
    EXPECT_EQ(m_batch.GetVertexStream()->writePosition, 4);
    // The streams wrap separately: only the vertex position was moved, so the third quad's indices
    // follow the 2 x 6 already written.
    EXPECT_EQ(m_batch.GetIndexStream()->indices->GetBaseIndex(), 12) << "the index stream had room";

    m_batch.GetVertexStream()->writePosition = qxVideoSpriteBatch::kCapacity - 5;
    m_batch.FillRect({0, 0, 10, 10}, kWhite, nullptr);
    // Here the quad ends one vertex short of the capacity, so it is still appended.
    EXPECT_EQ(m_batch.GetVertexStream()->vertices->GetBaseVertex(), qxVideoSpriteBatch::kCapacity - 5);
}

TEST_F(SpriteBatchTest, VirtualResolutionMapsItsSizeOntoTheViewport)
{
    m_batch.SetVirtualResolution(800, 600);
    EXPECT_FLOAT_EQ(m_batch.GetScale().x, 1.28f);
    // The anchors add the virtual size, not the device's: -100 + 800 = 700 and -50 + 600 = 550.
    // Clip space then spans 800 x 600, hence the half size of 400 x 300 for decoding.
    m_batch.FillRectAligned({-100, -50, 0, 0}, qxAnchorRight | qxAnchorBottom, kWhite, nullptr);
    const std::vector<Corner> corners = Vertices({400.0f, 300.0f});
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_FLOAT_EQ(corners[0].px, 700);
    EXPECT_FLOAT_EQ(corners[0].py, 550);
    EXPECT_FLOAT_EQ(corners[2].px, 800) << "the virtual corner is the viewport's";
    EXPECT_FLOAT_EQ(corners[2].py, 600);

    m_batch.SetViewport(nullptr, {100, 75, 500, 375}, 0, 1);
    // The area is given in virtual units and scaled by 1.28: 100 becomes 128, 375 becomes 480, and
    // the width of 400 becomes 512.
    EXPECT_EQ(m_device.GetViewport().left, 128);
    EXPECT_EQ(m_device.GetViewport().bottom, 480);
    EXPECT_EQ(m_device.GetViewportWidth(), 512);

    m_batch.ResetVirtualResolution();
    EXPECT_FLOAT_EQ(m_batch.GetScale().x, 1.0f);
}

TEST_F(SpriteBatchTest, TextColourCodesSetTheColourOfLaterGlyphs)
{
    GridFont font(m_device);
    struct Case
    {
        const char16_t* text;
        std::vector<std::pair<char16_t, uint32_t>> glyphs;
    };
    // A caret with a digit prints nothing and sets the colour, a doubled caret prints one, and a
    // caret at the end prints itself. ^9 is swallowed too, but the red set by ^1 stays.
    const Case cases[] = {
        {u"^1A^^B^9C", {{u'A', 0xFFFF0000}, {u'^', 0xFFFF0000}, {u'B', 0xFFFF0000}, {u'C', 0xFFFF0000}}},
        {u"x^", {{u'x', 0xFFFFFFFF}, {u'^', 0xFFFFFFFF}}},
        {u"^3y^7z", {{u'y', 0xFFFFFF00}, {u'z', 0xFFFFFFFF}}},
        {u"a^", {{u'a', 0xFFFFFFFF}, {u'^', 0xFFFFFFFF}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ToUtf8(c.text));
        m_batch.GetVertexStream()->writePosition = 0;
        m_batch.DrawText(c.text, &font, {0, 0}, kWhite, nullptr, false);
        const std::vector<Corner> corners = Vertices();
        ASSERT_EQ(corners.size(), c.glyphs.size() * 4);
        for (size_t g = 0; g < c.glyphs.size(); ++g)
        {
            const char16_t character = c.glyphs[g].first;
            EXPECT_EQ(corners[g * 4].color, c.glyphs[g].second) << g;
            EXPECT_FLOAT_EQ(corners[g * 4].px, 7.0f * static_cast<float>(g)) << "one advance per printed glyph";
            // Identifies the glyph by its column: 'A' is 65, column 1, so its left edge reads 8.5
            // / 64.
            EXPECT_FLOAT_EQ(corners[g * 4].u, (static_cast<float>(character % 8 * 8) + 0.5f) / 64.0f) << g;
        }
    }
}

TEST_F(SpriteBatchTest, ShadowIsDrawnFirstOffsetBlackAndHalfAsOpaque)
{
    GridFont font(m_device, 2.0f);
    m_batch.DrawText(u"^2Hi", &font, {100, 50}, {1.0f, 1.0f, 1.0f, 0.5f}, m_batch.GetAlphaShader(), true);
    const std::vector<Corner> corners = Vertices();
    ASSERT_EQ(corners.size(), 16u);
    EXPECT_EQ(DrawCount(), 1) << "one draw for the whole text, shadows included";
    EXPECT_FLOAT_EQ(corners[0].px, 103) << "pen starts at the position less the font's margin, shadow at +5";
    EXPECT_FLOAT_EQ(corners[0].py, 50);
    // The shadow's alpha is the caller's halved: 0.5 x 0.5 x 255 = 63.75, cut to 0x3F. The colour
    // code does not tint it.
    EXPECT_EQ(corners[0].color, 0x3F000000u);
    EXPECT_FLOAT_EQ(corners[4].px, 98);
    EXPECT_FLOAT_EQ(corners[4].py, 48);
    EXPECT_EQ(corners[4].color, 0x7F00FF00u) << "green times the caller's colour";
    // Shadow and glyph alternate in the buffer, so vertices 12 to 15 are the 'i' itself, one
    // advance after the 'H': 98 + 7 = 105.
    EXPECT_FLOAT_EQ(corners[12].px, 105);
}

TEST_F(SpriteBatchTest, TextRangeIsCutToTheTextAndStopsAtANul)
{
    GridFont font(m_device);
    const qxString text(u"abc");
    m_batch.DrawTextRange(text, {1, 1000}, &font, {0, 0}, kWhite, nullptr, false);
    EXPECT_EQ(Vertices().size(), 8u);
    m_batch.GetVertexStream()->writePosition = 0;
    const char16_t withNul[] = {u'a', 0, u'b'};
    // The length is passed explicitly so that the NUL stays inside the string; drawing ends there
    // and 'b' is not printed.
    m_batch.DrawText(qxString(withNul, 3), &font, {0, 0}, kWhite, nullptr, false);
    EXPECT_EQ(Vertices().size(), 4u);
    m_batch.GetVertexStream()->writePosition = 0;
    // A negative start is raised to 0 without shortening the count, so a and b are both drawn.
    m_batch.DrawTextRange(text, {-5, 2}, &font, {0, 0}, kWhite, nullptr, false);
    EXPECT_EQ(Vertices().size(), 8u);
}

TEST_F(SpriteBatchTest, AlignedTextMovesEveryGlyphByTheScreenAnchor)
{
    GridFont font(m_device);
    // The right anchor adds the screen's width of 1024, so -20 becomes 1004; no vertical flag is
    // set, so y stays 10.
    m_batch.DrawTextAligned(u"ab", &font, 0, {-20, 10}, qxAnchorRight, kWhite, nullptr, false);
    const std::vector<Corner> corners = Vertices();
    ASSERT_EQ(corners.size(), 8u);
    EXPECT_FLOAT_EQ(corners[0].px, 1004);
    EXPECT_FLOAT_EQ(corners[4].px, 1011);
    EXPECT_FLOAT_EQ(corners[4].py, 10);
}

} // namespace

namespace
{

TEST_F(SpriteBatchTest, BatchLargerThanTheBuffersDrawsNothing)
{
    // The batch asks for more vertices than the buffer holds. The quads and flushes that follow
    // must then do nothing, the second pair even without a new Begin.
    m_batch.Begin(qxVideoSpriteBatch::kCapacity / 4 + 1, nullptr, nullptr);
    m_batch.AddSolidQuad({0, 0, 1, 1}, kWhite);
    m_batch.Flush(1);
    m_batch.AddSolidQuad({0, 0, 1, 1}, kWhite);
    m_batch.Flush(1);
    EXPECT_EQ(DrawCount(), 0);
    EXPECT_EQ(m_batch.GetVertexStream()->writePosition, 0);
}

} // namespace

namespace
{

TEST_F(SpriteBatchTest, CallsShareADrawOnlyInsideAGroupAndOnlyWithTheSameTextureShaderAndArea)
{
    TwoPageFont font(m_device);
    qxTextureDesc desc;
    desc.imageWidth = desc.imageHeight = desc.surfaceWidth = desc.surfaceHeight = 8;
    std::unique_ptr<qxTexture> sprite(m_device.CreateTexture(desc));
    OtherShader otherShaderInstance;
    qxShader* const otherShader = &otherShaderInstance;
    using Step = std::function<void()>;
    const Step text = [&] { m_batch.DrawText(u"abc", &font, {0, 0}, kWhite, nullptr, true); };
    const Step otherPage = [&] { m_batch.DrawText(u"aabbop", &font, {0, 0}, kWhite, nullptr, false); };
    const Step otherShaderText = [&] { m_batch.DrawText(u"abc", &font, {0, 0}, kWhite, otherShader, false); };
    const Step drawSprite = [&] { m_batch.DrawSprite(sprite.get(), {0, 0, 8, 8}, {0, 0}, kWhite, nullptr); };
    const Step fill = [&] { m_batch.FillRect({0, 0, 4, 4}, kWhite, nullptr); };
    const Step viewport = [&] { m_batch.SetViewport(nullptr, {0, 0, 512, 384}, 0, 1); };
    const Step explicitBatch = [&] {
        m_batch.Begin(1, nullptr, nullptr);
        m_batch.AddSolidQuad({0, 0, 1, 1}, kWhite);
        m_batch.Flush(1);
    };
    struct Case
    {
        const char* name;
        bool group;
        std::vector<Step> steps;
        int32_t draws;
    };
    // A draw ends when the texture, the shader or the area changes, and quads are not reordered to
    // save one: fill, fill, text, fill is 3 draws. In the last case the pages run first, second,
    // first, again 3.
    const Case cases[] = {
        {"a text", false, {text}, 1},
        {"a text over two pages", false, {otherPage}, 2},
        {"texts outside a group", false, {text, text}, 2},
        {"texts in a group", true, {text, text, text}, 1},
        {"a sprite between texts", true, {text, drawSprite, text}, 3},
        {"fills join fills", true, {fill, fill, text, fill}, 3},
        {"another shader", true, {text, otherShaderText}, 2},
        {"an explicit batch draws alone", true, {text, explicitBatch, text}, 3},
        {"a viewport change", true, {text, viewport, text}, 2},
        {"pages alternate", true, {otherPage, text}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_device.ClearCalls();
        // The viewport step leaves a smaller area behind, so each case starts from the full one.
        m_device.SetViewport(nullptr, {0, 0, 1024, 768}, 0, 1);
        {
            // A null batch means no grouping, so grouped and ungrouped cases share the loop. The
            // font, sprite and shader are declared outside this scope and are still alive when the
            // group's end draws the last batch.
            const qxSpriteGroup group(c.group ? &m_batch : nullptr);
            for (const Step& step : c.steps)
                step();
            if (c.group)
            {
                EXPECT_LT(DrawCount(), c.draws) << "the last gathered batch waits for the group's end";
            }
        }
        EXPECT_EQ(DrawCount(), c.draws);
    }
}

TEST_F(SpriteBatchTest, AGroupKeepsTheOrderOfItsCalls)
{
    GridFont font(m_device);
    {
        const qxSpriteGroup group(&m_batch);
        m_batch.DrawText(u"a", &font, {0, 0}, kWhite, nullptr, false);
        m_batch.FillRect({100, 100, 110, 110}, kWhite, nullptr);
        m_batch.DrawText(u"b", &font, {200, 0}, kWhite, nullptr, false);
        m_batch.DrawText(u"c", &font, {300, 0}, kWhite, nullptr, false);
    }
    const std::vector<Corner> corners = Vertices();
    ASSERT_EQ(corners.size(), 16u);
    const float lefts[] = {0, 100, 200, 300};
    for (size_t quad = 0; quad < 4; ++quad)
        EXPECT_FLOAT_EQ(corners[quad * 4].px, lefts[quad]) << quad;
    // b and c join despite the distance between them; the rectangle, which has no texture, keeps a
    // apart.
    EXPECT_EQ(DrawCount(), 3);
    EXPECT_EQ(m_device.Calls().back(), "DrawIndexed 0 12 0 8 4") << "b and c in one draw of two quads";
}

} // namespace

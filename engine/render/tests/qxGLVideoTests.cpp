// The GL device on a headless EGL context (Mesa llvmpipe): clears, draws and read-backs, targets, queries,
// resets, caches, statistics and resources.
#include "base/tests/qxLogCapture.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxOcclusionQuery.h"
#include "core/qxResetListener.h"
#include "core/qxWindow.h"
#include "platform/qxGLContext.h"
#include "platform/qxHeadlessWindow.h"
#include "render/qxGLDepthStencil.h"
#include "render/qxGLIndexBuffer.h"
#include "render/qxGLTexture.h"
#include "render/qxGLVertexBuffer.h"
#include "render/qxGLVertexDeclaration.h"
#include "render/qxGLVideo.h"
#include "render/qxProgramConstants.h"
#include "render/qxProgramLinker.h"
#include "render/qxShader.h"
#include "render/qxShaderParams.h"
#include "render/qxTextureFormats.h"
#include "render/tests/qxProgramShader.h"
#include "render/tests/qxSpritePixelHelpers.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

// Drives the GL device on a headless context and judges it by the pixels it gives back, by the
// counters it keeps and by the GL calls it makes. Most device tests share a fixture that builds a
// context, a device, a small program, a vertex layout and a vertex buffer; a test sets states,
// draws through DrawTriangles and reads the picture with Frame. GLHook and GLCallRecorder swap
// libepoxy's function pointers to list the calls behind a draw. The later tests build their own
// devices to cover creation on a window, display modes, and handles or queries that outlive the
// device.
constexpr int32_t kSize = 64;

// The attribute locations have to agree with those the device gives to a layout's elements: the
// position goes to 0 and the colour to 4. The text has no version line and no definition of
// qx_FixClip, so CreateProgram must supply both before it compiles.
const char* const kVertexSource = R"(
layout(location = 0) in vec3 position;
layout(location = 4) in vec4 colour;
out vec4 vertexColour;
void main()
{
    vertexColour = colour;
    gl_Position = qx_FixClip(vec4(position, 1.0));
}
)";

// Core GL has no fixed alpha test, so the discard has to happen in the program: qx_AlphaTest gets
// the final alpha, and without this call the alpha-test render states would have no effect here.
const char* const kFragmentSource = R"(
in vec4 vertexColour;
out vec4 result;
void main()
{
    result = vertexColour;
    qx_AlphaTest(result.a);
}
)";

// Passes the position on and no colour, for pixel programs that work out their own; the quads
// drawn with it can therefore carry colour 0.
const char* const kPassPosition = "float4 main(float3 p : POSITION) : POSITION { return float4(p, 1); }";

// Sixteen bytes with the colour at offset 12, which the fixture's layout repeats by number. The
// colour is written 0xAARRGGBB, so pixels read back compare with it directly.
struct Vertex
{
    float x, y, z;
    uint32_t colour;
};

// Colour (vs_c[0].x, vs_c[1].y, vs_c[3].z): which of the program's registers arrived.
const char* const kRegisterVertexSource = R"(
layout(location = 0) in vec3 position;
uniform vec4 vs_c[4];
out vec4 vertexColour;
void main()
{
    vertexColour = vec4(vs_c[0].x, vs_c[1].y, vs_c[3].z, 1.0);
    gl_Position = qx_FixClip(vec4(position, 1.0));
}
)";

// A bool constant as the translator gives one: an ivec4 array named qx_k_<constant>.
const char* const kIntegerFragmentSource = R"(
in vec4 vertexColour;
uniform ivec4 qx_k_Flag[2];
out vec4 result;
void main()
{
    result = vertexColour * float(qx_k_Flag[0].x + qx_k_Flag[1].x + 1);
}
)";

// One libepoxy entry point, replaced while the hook lives by one that notes each call (its name and integer
// arguments) and passes it on. The entry point must have been resolved by a call before.
template <auto& Entry, typename Pointer = std::remove_reference_t<decltype(Entry)>> class GLHook;
// GL's entry points are plain function pointers with no room for an object, so the state is
// static. Each entry gives its own instantiation, and with it its own name, log and real pointer.
// Two hooks on one entry must not live at once: the second would save Call as the real function,
// and Call would then call itself without end.
template <auto& Entry, typename... Args> class GLHook<Entry, void (*)(Args...)>
{
  public:
    GLHook(const char* name, std::vector<std::string>* calls)
    {
        s_name = name;
        s_calls = calls;
        // An unresolved libepoxy pointer leads to a resolver that overwrites the pointer at the
        // first call. That would throw the hook out again, which is why each entry has to be
        // called once beforehand.
        s_real = std::exchange(Entry, &Call);
    }
    // Must run before the list of calls goes, or later GL calls would be written to a dead vector.
    ~GLHook() { Entry = s_real; }
    GLHook(const GLHook&) = delete;
    GLHook& operator=(const GLHook&) = delete;

  private:
    // Notes the call first and then passes the same arguments on, so the device's drawing is not
    // disturbed by being watched.
    static void Call(Args... args)
    {
        std::string call = s_name;
        (Append(call, args), ...);
        s_calls->push_back(std::move(call));
        s_real(args...);
    }
    // Floats and pointers are left out of the text. A glUniform4fv is thus logged as its location
    // and count, and a glSamplerParameterf as the sampler and the setting's name without the
    // value.
    template <typename T> static void Append(std::string& call, T value)
    {
        if constexpr (std::is_integral_v<T>)
            call += " " + std::to_string(value);
    }

    static inline const char* s_name = nullptr;
    static inline std::vector<std::string>* s_calls = nullptr;
    static inline void (*s_real)(Args...) = nullptr;
};

// Records, while it lives, the calls the device makes to GL's fixed-function state, sampler settings, vertex
// arrays and uniform arrays.
class GLCallRecorder
{
  public:
    // Declared ahead of the hooks, which take its address: members are built in order and
    // destroyed in reverse, so the list is there before the first hook and goes after the last
    // one.
    std::vector<std::string> calls;

  private:
    GLHook<epoxy_glEnable> m_enable{"glEnable", &calls};
    GLHook<epoxy_glDisable> m_disable{"glDisable", &calls};
    GLHook<epoxy_glBlendFuncSeparate> m_blendFunc{"glBlendFuncSeparate", &calls};
    GLHook<epoxy_glDepthMask> m_depthMask{"glDepthMask", &calls};
    GLHook<epoxy_glDepthFunc> m_depthFunc{"glDepthFunc", &calls};
    GLHook<epoxy_glColorMask> m_colorMask{"glColorMask", &calls};
    GLHook<epoxy_glStencilFunc> m_stencilFunc{"glStencilFunc", &calls};
    GLHook<epoxy_glUniform4fv> m_uniform{"glUniform4fv", &calls};
    GLHook<epoxy_glUniform4iv> m_integers{"glUniform4iv", &calls};
    GLHook<epoxy_glSamplerParameteri> m_samplerInteger{"glSamplerParameteri", &calls};
    GLHook<epoxy_glSamplerParameterf> m_samplerFloat{"glSamplerParameterf", &calls};
    GLHook<epoxy_glBindSampler> m_bindSampler{"glBindSampler", &calls};
    GLHook<epoxy_glEnableVertexAttribArray> m_enableArray{"glEnableVertexAttribArray", &calls};
    GLHook<epoxy_glDisableVertexAttribArray> m_disableArray{"glDisableVertexAttribArray", &calls};
};

// Each test gets a fresh context and device, so no cached state, counter or shared layout carries
// over from one test to the next.
class qxGLVideoTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        context = qxGLContext::CreateHeadless(kSize, kSize);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests may use the
        // device without checking it. TearDown still runs, and resetting empty pointers is
        // harmless.
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        device = std::make_unique<qxGLVideo>(context);
        std::vector<qxTexture*> none;
        ASSERT_TRUE(device->Init(nullptr, {kSize, kSize}, none));
        program = device->CreateProgram(kVertexSource, kFragmentSource);
        ASSERT_NE(program, 0u);
        shader = std::make_unique<qxProgramShader>(device.get(), program);
        // The elements' second number is the byte offset and must follow Vertex: the position at
        // 0, the colour at 12. The fifth is the usage, as the shared-layout test reads it back.
        declaration.reset(device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 10, 0}}));
        // Room for 16 vertices; a longer list makes the lock in DrawTriangles return null. The
        // first flag is off, so this is a managed buffer, whose contents survive a reset.
        vertices.reset(device->CreateVertexBuffer(sizeof(Vertex), 16, false, true));
    }

    void TearDown() override
    {
        // The handles go before their device here; HandlesHeldByOwnersOutliveTheDevice covers the
        // opposite order.
        vertices.reset();
        declaration.reset();
        device.reset();
    }

    // Draws a triangle list through the test program.
    void DrawTriangles(const std::vector<Vertex>& list)
    {
        // The range is a first vertex and a count, not bytes. The list is written from the start
        // of the buffer each time, over the one before.
        auto* const bits = static_cast<Vertex*>(vertices->Lock({0, static_cast<int32_t>(list.size())}, 0));
        ASSERT_NE(bits, nullptr);
        std::copy(list.begin(), list.end(), bits);
        vertices->Unlock();
        // Buffer, layout and shader are set again on every call, as tests swap them in between.
        // Setting what is already bound has to cost no GL call, which
        // ChangesSendOnlyTheirOwnGLCalls relies on.
        device->SetStreamSource(0, vertices.get());
        device->SetVertexDeclaration(declaration.get());
        device->SetShader(shader.get(), 0, 0);
        device->Draw({0, static_cast<int32_t>(list.size())}, qxTriangleList);
    }

    // Draws through the HLSL pair from here on; the pixel side's translation, or null.
    std::shared_ptr<const qxTranslatedShader> UseTranslatedPair(const char* vertexSource, const char* pixelSource)
    {
        std::string error;
        const auto vertex =
            qxHLSLTranslator::TranslateUncached(qxShaderStage::Vertex, vertexSource, {}, nullptr, error);
        EXPECT_NE(vertex, nullptr) << error;
        const auto pixel = qxHLSLTranslator::TranslateUncached(qxShaderStage::Pixel, pixelSource, {}, nullptr, error);
        EXPECT_NE(pixel, nullptr) << error;
        // The EXPECTs above only record a failure and go on, so a failed translation has to be
        // stopped here, before both results are dereferenced.
        if (vertex == nullptr || pixel == nullptr)
            return nullptr;
        const qxLinkedSources sources = LinkProgramSources(*vertex, *pixel);
        const uint32_t translated = device->CreateProgram(sources.vertex.c_str(), sources.pixel.c_str());
        EXPECT_NE(translated, 0u);
        // Replaces the fixture's shader, so DrawTriangles picks up the new program at its next
        // call.
        shader = std::make_unique<qxProgramShader>(device.get(), translated);
        return translated != 0 ? pixel : nullptr;
    }

    // Two triangles covering the whole target at depth z.
    static std::vector<Vertex> Quad(float z, uint32_t colour)
    {
        // Both triangles run clockwise on the screen: bottom left, top left, top right. Direct3D
        // takes that as the front face, so the winding matters to the culling and VFACE tests.
        return {{-1, -1, z, colour}, {-1, 1, z, colour}, {1, 1, z, colour},
                {-1, -1, z, colour}, {1, 1, z, colour},  {1, -1, z, colour}};
    }

    std::vector<uint32_t> Frame()
    {
        // The front buffer holds what was last presented, so the drawing has to be presented
        // before it is read. Presenting also changes GL state behind the device's caches, which
        // the state test makes use of.
        device->Present();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(device->ReadFrontBuffer(pixels));
        return pixels;
    }

    qxGLContext* context = nullptr; // the device's
    std::unique_ptr<qxGLVideo> device;
    uint32_t program = 0;
    std::unique_ptr<qxProgramShader> shader;
    std::unique_ptr<qxVertexDeclaration> declaration;
    std::unique_ptr<qxVertexBuffer> vertices;
};

// Keeps a list instead of a single flag, so that no result, one result and a repeated result can
// be told apart.
class Occlusion : public qxOcclusionQuery
{
  public:
    void OnQueryResult(bool occluded) override { results.push_back(occluded); }
    std::vector<bool> results;
};

// Several listeners write to one journal, so the order of calls across them can be seen. The
// journal is held by reference and must outlive them.
class JournalListener : public qxResetListener
{
  public:
    JournalListener(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal)
    {
    }
    void OnDeviceLost(qxVideoDevice*) override { m_journal.push_back(m_name + " lost"); }
    void OnDeviceReset(qxVideoDevice*) override { m_journal.push_back(m_name + " reset"); }

  private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

} // namespace

TEST_F(qxGLVideoTest, CreationReportsShaderModelTwoTargetsAndHardwareCaps)
{
    // The version reported below is 30 while the target stays at 2_0: ShaderTarget stops at model
    // two, as the caps test shows with the same number.
    EXPECT_EQ(device->GetPixelShaderTarget(), qxString(u"ps_2_0"));
    EXPECT_EQ(device->GetVertexShaderTarget(), qxString(u"vs_2_0"));
    EXPECT_EQ(device->GetPixelShaderVersion(), 30);
    EXPECT_EQ(device->GetVertexShaderVersion(), 30);
    // Both low bits together are what ChooseVertexProcessing gives for full hardware vertex
    // processing, in the first row of the caps test.
    EXPECT_EQ(device->GetCaps() & 3u, 3u);
    EXPECT_FALSE(device->GetDriverName().IsEmpty());
    ASSERT_FALSE(device->GetDisplayModes().empty());
    EXPECT_EQ(device->GetDisplayModes()[0].bitsPerPixel, 32);
}

TEST(AdapterModes, ThirtyTwoBitsEachSizeOnceAndTheMenuSize)
{
    struct Case
    {
        std::vector<qxGLDisplayMode> context;
        std::vector<std::array<int32_t, 2>> adapter;
    };
    // With no modes at all the list still holds the 800 by 600 menu size. Repeats are dropped and
    // the menu size goes last, unless it is there already: in the third row it keeps its place and
    // appears once. Sizes of zero or less are left out.
    const Case cases[] = {
        {{}, {{800, 600}}},
        {{{1920, 1080}, {1920, 1080}, {1280, 720}}, {{1920, 1080}, {1280, 720}, {800, 600}}},
        {{{1024, 768}, {800, 600}, {800, 600}, {640, 480}}, {{1024, 768}, {800, 600}, {640, 480}}},
        {{{0, 0}, {-1, 600}, {640, 480}}, {{640, 480}, {800, 600}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<qxDisplayMode> modes = AdapterModes(c.context);
        ASSERT_EQ(modes.size(), c.adapter.size());
        for (size_t i = 0; i < modes.size(); ++i)
        {
            EXPECT_EQ(modes[i].width, c.adapter[i][0]);
            EXPECT_EQ(modes[i].height, c.adapter[i][1]);
            EXPECT_EQ(modes[i].bitsPerPixel, 32);
        }
    }
}

TEST_F(qxGLVideoTest, ClearPresentAndReadBackTopRowFirstInBgra)
{
    device->BeginScene();
    device->Clear(qxClearTarget | qxClearDepth, {1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // Only the upper half of the screen (Direct3D's y points up in clip space).
    DrawTriangles({{-1, 0, 0.5f, 0xFF00FF00u},
                   {-1, 1, 0.5f, 0xFF00FF00u},
                   {1, 1, 0.5f, 0xFF00FF00u},
                   {-1, 0, 0.5f, 0xFF00FF00u},
                   {1, 1, 0.5f, 0xFF00FF00u},
                   {1, 0, 0.5f, 0xFF00FF00u}});
    device->EndScene();
    const std::vector<uint32_t> pixels = Frame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    // Index 0 is the top left pixel. The green half ends with row 31 and the red of the clear
    // starts with row 32; a picture read upside down would swap them.
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
    EXPECT_EQ(pixels[(kSize / 2 - 1) * kSize + 5], 0xFF00FF00u);
    EXPECT_EQ(pixels[(kSize / 2) * kSize + 5], 0xFFFF0000u);
    EXPECT_EQ(pixels[(kSize - 1) * kSize + kSize - 1], 0xFFFF0000u);
    // One draw call for six vertices, which make two triangles; the clear is not counted.
    EXPECT_EQ(device->GetStats().drawCalls, 1);
    EXPECT_EQ(device->GetStats().primitives, 2);
    EXPECT_EQ(device->GetStats().vertices, 6);
}

TEST_F(qxGLVideoTest, PresentShowsThePictureUprightThroughTheGammaRamp)
{
    device->BeginScene();
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    DrawTriangles({{-1, 0, 0.5f, 0xFFFFFFFFu},
                   {-1, 1, 0.5f, 0xFFFFFFFFu},
                   {1, 1, 0.5f, 0xFFFFFFFFu},
                   {-1, 0, 0.5f, 0xFFFFFFFFu},
                   {1, 1, 0.5f, 0xFFFFFFFFu},
                   {1, 0, 0.5f, 0xFFFFFFFFu}});
    device->EndScene();
    // Brightness one half lifts black to the middle of the range.
    device->SetGamma(0.5f, 0.0f);
    device->Present();
    // The screen's GL rows run bottom up: its first row is the bottom of the picture.
    std::array<uint8_t, 4> bottom{};
    std::array<uint8_t, 4> top{};
    // Reads GL's own present framebuffer, because ReadFrontBuffer returns the picture without the
    // ramp and could not show it.
    glBindFramebuffer(GL_FRAMEBUFFER, context->GetPresentFramebuffer());
    glReadPixels(3, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bottom.data());
    glReadPixels(3, kSize - 1, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, top.data());
    // The red byte, third in BGRA order. A brightness of 0.5 lifts the ramp's start to 32767 of
    // 65535, which is 127 of 255; white has no room to rise and stays at 255.
    EXPECT_NEAR(bottom[2], 127, 1);
    EXPECT_EQ(top[2], 255);
    // Read-back gives the picture as drawn, before the ramp.
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(device->ReadFrontBuffer(pixels));
    EXPECT_EQ(pixels.back(), 0xFF000000u);
}

TEST_F(qxGLVideoTest, SavesTheImageAsABitmap)
{
    qxTextureDesc desc;
    // The image is three texels wide on a surface of four. The spare column must not get into the
    // file, so the two widths differ on purpose.
    desc.imageWidth = 3;
    desc.imageHeight = 2;
    desc.surfaceWidth = 4;
    desc.surfaceHeight = 2;
    std::unique_ptr<qxTexture> texture(device->CreateTexture(desc));
    const std::vector<uint32_t> texels{0xFF010203u, 0xFF040506u, 0xFF070809u, 0u,
                                       0xFF0A0B0Cu, 0xFF0D0E0Fu, 0xFF101112u, 0u};
    // The pitch of 16 bytes covers the surface's four texels, including the spare one.
    texture->Upload({0, 0, 4, 2}, 0, {const_cast<uint32_t*>(texels.data()), 16}, qxFormatA8R8G8B8);
    const std::string path = ::testing::TempDir() + "qxGLVideoTest.bmp";
    ASSERT_TRUE(static_cast<qxGLTexture*>(texture.get())->SaveToFile(path.c_str()));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::remove(path.c_str());
    // 54-byte header, then rows of 3 pixels (9 bytes padded to 12) from the bottom up.
    ASSERT_EQ(bytes.size(), 54u + 24u);
    EXPECT_EQ(bytes[0], 'B');
    // The header's numbers are little-endian, so the first byte of each is enough for values this
    // small.
    EXPECT_EQ(bytes[18], 3);  // width
    EXPECT_EQ(bytes[22], 2);  // height
    EXPECT_EQ(bytes[28], 24); // bits per pixel
    // The file starts with the lower row, and each pixel is stored blue first: 0xFF0A0B0C becomes
    // 0C 0B 0A.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.begin() + 63),
              (std::vector<uint8_t>{0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10}));
    // The second stored row starts at 54 + 12 = 66, after nine bytes of pixels and three of
    // padding; its first byte is the blue of 0xFF010203.
    EXPECT_EQ(bytes[66], 0x03);
}

TEST_F(qxGLVideoTest, AlphaTestAndBlendingFollowTheRenderStates)
{
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // With depth off, alpha test and blending alone decide what reaches the target.
    device->SetRenderState(qxRsZEnable, 0);
    device->SetRenderState(qxRsAlphaTestEnable, 1);
    device->SetRenderState(qxRsAlphaFunc, 5); // greater
    device->SetRenderState(qxRsAlphaRef, 0x80);
    // Alpha 0x40 is not greater than the reference 0x80, so every fragment is dropped and the
    // clear colour stays.
    DrawTriangles(Quad(0.5f, 0x40FFFFFFu));
    EXPECT_EQ(Frame()[0], 0xFF000000u);

    // Now 0x80 is greater than 0x3F and the quad passes on to blending.
    device->SetRenderState(qxRsAlphaRef, 0x3F);
    device->SetRenderState(qxRsAlphaBlendEnable, 1);
    device->SetRenderState(qxRsSrcBlend, 5);  // source alpha
    device->SetRenderState(qxRsDestBlend, 6); // inverse source alpha
    device->SetRenderState(qxRsColorWriteEnable, 7);
    DrawTriangles(Quad(0.5f, 0x80FFFFFFu));
    const uint32_t blended = Frame()[0];
    // White at alpha 128 over black: 255 * 128 / 255 gives 128, with one step allowed for
    // rounding.
    EXPECT_NEAR(static_cast<int>((blended >> 16) & 255), 128, 1);
    EXPECT_EQ(blended >> 24, 0xFFu); // alpha writes were masked
}

TEST_F(qxGLVideoTest, PixelCentresSitOnIntegerCoordinates)
{
    // An edge at 31.5 pixels passes between the centres of columns 31 and 32 as Direct3D places them (on
    // integers), and lands on GL's own centre of column 31 without the device's half-pixel shift.
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // Half the target is 32 pixels, so the clip position -0.015625 maps to (x + 1) * 32 = 31.5.
    // The y is the same distance from the top edge, with its sign turned as y points up.
    const float x = 31.5f / 32.0f - 1.0f;
    const float y = 1.0f - 31.5f / 32.0f;
    const uint32_t white = 0xFFFFFFFFu;
    DrawTriangles({{-1, y, 0.5f, white},
                   {-1, 1, 0.5f, white},
                   {x, 1, 0.5f, white},
                   {-1, y, 0.5f, white},
                   {x, 1, 0.5f, white},
                   {x, y, 0.5f, white}});
    const std::vector<uint32_t> pixels = Frame();
    // Pixel (31, 31) is the last one inside on both axes; the next column and the next row must
    // keep the clear colour.
    EXPECT_EQ(pixels[31 * kSize + 31], white);
    EXPECT_EQ(pixels[31 * kSize + 32], 0xFF000000u);
    EXPECT_EQ(pixels[32 * kSize + 31], 0xFF000000u);
}

TEST_F(qxGLVideoTest, PixelProgramsReadTheirPositionAndFaceAsDirect3D9GaveThem)
{
    // VPOS is (0, 0) on the top-left pixel and counts whole pixels; VFACE is positive on the faces
    // Direct3D sees clockwise.
    const char* const pixelSource = R"(
float4 main(float2 pos : VPOS, float face : VFACE) : COLOR
{
    return float4(pos / 255.0, face > 0 ? 1 : 0, 1);
}
)";
    ASSERT_NE(UseTranslatedPair(kPassPosition, pixelSource), nullptr);
    // The second quad shows its back, which culling would remove before the pixel program could
    // report VFACE.
    device->SetRenderState(qxRsCullMode, qxCullNone);

    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    DrawTriangles(Quad(0.5f, 0));
    std::vector<uint32_t> pixels = Frame();
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    // Row 3, column 5: red carries x = 5 and green y = 3. Dividing by 255 makes each position come
    // back as the same number in its byte.
    EXPECT_EQ(pixels[3 * kSize + 5], 0xFF0503FFu);
    EXPECT_EQ(pixels[(kSize - 1) * kSize + kSize - 1], 0xFF3F3FFFu);

    std::vector<Vertex> back = Quad(0.5f, 0);
    // Reversing the whole list turns the winding of each triangle, and so shows the other face at
    // the same place.
    std::reverse(back.begin(), back.end());
    DrawTriangles(back);
    pixels = Frame();
    // No clear comes in between: this quad lies at the depth of the first and still replaces it.
    // Positions are unchanged and only the face's blue is gone.
    EXPECT_EQ(pixels[3 * kSize + 5], 0xFF050300u);
}

TEST_F(qxGLVideoTest, BoolAndIntConstantsSteerPixelProgramsFromTheParameterBlock)
{
    const auto pixel = UseTranslatedPair(kPassPosition, R"(
float4 Colour;
bool Enabled;
int Mode;
float4 main() : COLOR
{
    if (Enabled)
        return Colour;
    return Mode == 2 ? float4(0, 0, 1, 1) : float4(1, 0, 0, 1);
}
)");
    ASSERT_NE(pixel, nullptr);
    const std::vector<qxProgramConstant> constants = RegisterProgramConstants(*pixel);
    qxShaderParams params;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    params.SetParam(params.AddParam(u"Colour", 3, false), green, 16);
    const int32_t enabled = params.AddParam(u"Enabled", 3, false);
    // The parameter keeps this array's address, so the array has to live as long as the uploads go
    // on, and writing mode[0] later is seen without another SetParam.
    int32_t mode[4] = {2, 0, 0, 0}; // an int register as Direct3D 9 holds it
    params.SetParam(params.AddParam(u"Mode", 3, false), mode, 16);
    qxBindingCache cache;
    device->SetRenderState(qxRsCullMode, qxCullNone);

    // A bool set as a float, an int read from the data the parameter points at.
    const std::pair<float, int32_t> cases[] = {{1.0f, 2}, {0.0f, 2}, {0.0f, 1}, {-3.0f, 1}};
    // Enabled wins over Mode, so 1 gives green whatever the mode. With 0, mode 2 gives blue and
    // mode 1 red. The last value, -3, is not zero and therefore true, which gives green again.
    const uint32_t expected[] = {0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        params.SetFloat(enabled, cases[i].first);
        mode[0] = cases[i].second;
        // One cache serves all the rounds. Between the second and the third only mode[0] changes,
        // through the pointer, and that must still reach the program.
        UploadProgramConstants(constants, &params, cache, device.get(), false);
        device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        DrawTriangles(Quad(0.5f, 0));
        EXPECT_EQ(Frame()[0], expected[i]) << i;
    }
}

TEST_F(qxGLVideoTest, ClearStaysInsideTheViewportAndReadBackStartsAtTheClientArea)
{
    device->Clear(qxClearTarget, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    // The rectangle is left, top, right, bottom: the right half, from column 32 to 64.
    device->SetViewport(nullptr, {kSize / 2.0f, 0.0f, static_cast<float>(kSize), static_cast<float>(kSize)}, 0.0f,
                        1.0f);
    device->Clear(qxClearTarget, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    device->Present();
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(device->ReadFrontBuffer(pixels));
    // Viewport-sized, from the window's corner: the left half, which the second clear did not reach.
    EXPECT_EQ(pixels, std::vector<uint32_t>(kSize / 2 * kSize, 0xFF0000FFu));
    // Going back to the device's own target also restores the full viewport, so the next read-back
    // has 64 pixels to a row again. The blue half and the white half can then both be checked.
    device->SetRenderTarget(nullptr);
    pixels = Frame();
    EXPECT_EQ(pixels[3 * kSize + 1], 0xFF0000FFu);
    EXPECT_EQ(pixels[3 * kSize + kSize - 2], 0xFFFFFFFFu);
}

TEST_F(qxGLVideoTest, RenderTargetAndDepthStencilPushAndPop)
{
    qxTextureDesc desc;
    desc.imageWidth = 16;
    desc.imageHeight = 8;
    std::unique_ptr<qxTexture> target(device->CreateRenderSurface(desc));
    // Made at the target's size and tied to it, since both are bound together below.
    std::unique_ptr<qxDepthStencil> depth(device->CreateDepthStencil({16, 8}, qxFormatD24S8, true, target.get()));
    ASSERT_TRUE(target->IsValid());
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->GetFormat(), qxFormatD24S8);

    // Blackens the back buffer first, so that a green clear landing there by mistake would show at
    // the end.
    device->Clear(qxClearTarget, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    device->PushRenderTarget(target.get());
    device->PushDepthStencil(depth.get());
    // Pushing a target moves the viewport to its size; popping it brings the old size back, as
    // checked after the pops.
    EXPECT_EQ(device->GetViewportWidth(), 16);
    EXPECT_EQ(device->GetViewportHeight(), 8);
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    // A pop returns what is bound afterwards. Null stands for the device's own buffers, which were
    // in use before the pushes.
    EXPECT_EQ(device->PopDepthStencil(), nullptr);
    EXPECT_EQ(device->PopRenderTarget(), nullptr);
    EXPECT_EQ(device->GetDepthStencil(), nullptr);
    EXPECT_EQ(device->GetViewportWidth(), kSize);

    std::vector<uint32_t> pixels;
    ASSERT_TRUE(device->ReadRenderTarget(target.get(), pixels));
    EXPECT_EQ(pixels, std::vector<uint32_t>(16 * 8, 0xFF00FF00u));
    EXPECT_EQ(Frame()[0], 0xFF000000u);
}

TEST_F(qxGLVideoTest, OcclusionQueryTellsHiddenFromVisible)
{
    Occlusion hidden;
    Occlusion visible;
    Occlusion neverEnded;
    device->AcquireOcclusionQuery(&hidden);
    device->AcquireOcclusionQuery(&visible);
    device->AcquireOcclusionQuery(&neverEnded);
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // Lays down depth 0.5 for the other two: the quad at 0.9 fails the depth test against it and
    // the one at 0.1 passes.
    DrawTriangles(Quad(0.5f, 0xFF808080u));
    hidden.Begin();
    DrawTriangles(Quad(0.9f, 0xFFFFFFFFu));
    hidden.End();
    visible.Begin();
    DrawTriangles(Quad(0.1f, 0xFFFFFFFFu));
    visible.End();
    // This query has a countdown but was neither begun nor ended. The poll takes one from the
    // countdown, 2 to 1, and reports nothing.
    neverEnded.countdown = 2;
    device->PollOcclusionQueries(true);
    // True means occluded: no sample of that quad passed.
    EXPECT_EQ(hidden.results, std::vector<bool>{true});
    EXPECT_EQ(visible.results, std::vector<bool>{false});
    EXPECT_TRUE(neverEnded.results.empty());
    EXPECT_EQ(neverEnded.countdown, 1);
    // Cleared once the result has been delivered.
    EXPECT_FALSE(hidden.issued);

    // A released hardware query is handed to the next acquirer.
    const uint32_t reused = hidden.hardwareQuery;
    const int32_t created = device->GetCreatedQueryCount();
    device->ReleaseOcclusionQuery(&hidden);
    Occlusion next;
    device->AcquireOcclusionQuery(&next);
    // The same GL name returns and the count of created queries stays, so queries taken and given
    // back each frame do not pile up in GL.
    EXPECT_EQ(next.hardwareQuery, reused);
    EXPECT_EQ(device->GetCreatedQueryCount(), created);
    // The queries are locals and the device keeps track of acquired ones until TearDown, so they
    // are handed back before they go; hidden was released above.
    for (Occlusion* query : {&visible, &neverEnded, &next})
        device->ReleaseOcclusionQuery(query);
}

TEST_F(qxGLVideoTest, ResizeRunsResetListenersInOrder)
{
    std::vector<std::string> journal;
    JournalListener first("first", journal);
    JournalListener second("second", journal);
    device->AddResetListener(&first);
    device->AddResetListener(&second);
    // One empty slot asks Init to put a texture for the back buffer there.
    std::vector<qxTexture*> slots(1, nullptr);

    std::unique_ptr<qxVertexBuffer> streamed(device->CreateVertexBuffer(4, 2, true, true));
    for (qxVertexBuffer* buffer : {streamed.get(), vertices.get()})
    {
        // Two vertices of the streamed buffer are exactly 8 bytes; in the managed buffer the same
        // 8 bytes fill half of its first vertex.
        std::memset(buffer->Lock({0, 2}, 0), 0x5A, 8);
        buffer->Unlock();
    }
    Occlusion pending;
    device->AcquireOcclusionQuery(&pending);
    pending.Begin();
    // Ended but not polled, so its result is still outstanding when the reset comes.
    pending.End();

    // A size with a zero side is refused before anything is touched: no listener hears of a loss
    // and the old back buffer stays.
    EXPECT_FALSE(device->Init(nullptr, {0, 48}, slots));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(device->GetBackBufferSize().x, kSize);

    ASSERT_TRUE(device->Init(nullptr, {32, 48}, slots));
    // Every listener hears of the loss before the first hears of the reset, both times in the
    // order of registration. Owners can thus let go of everything before others begin to rebuild.
    EXPECT_EQ(journal, (std::vector<std::string>{"first lost", "second lost", "first reset", "second reset"}));
    // A dynamic buffer lives in video memory and comes back empty; a managed one keeps its contents.
    EXPECT_EQ(*static_cast<uint8_t*>(streamed->Lock({1, 1}, qxLockRead)), 0);
    streamed->Unlock();
    EXPECT_EQ(*static_cast<uint8_t*>(vertices->Lock({0, 1}, qxLockRead)), 0x5A);
    vertices->Unlock();
    // The pending result went with the old query object; the query itself stays usable.
    device->PollOcclusionQueries(true);
    EXPECT_TRUE(pending.results.empty());
    // The reset has given the query a new GL object in place of the old one, without a second
    // acquire.
    EXPECT_NE(pending.hardwareQuery, 0u);
    device->ReleaseOcclusionQuery(&pending);
    EXPECT_EQ(device->GetViewportWidth(), 32);
    EXPECT_EQ(device->GetViewportHeight(), 48);
    ASSERT_NE(slots[0], nullptr);
    // The slot now holds a handle to the new back buffer, already at the new size. The caller owns
    // it and deletes it below.
    EXPECT_EQ(slots[0]->GetKind(), qxTextureSurface);
    EXPECT_EQ(slots[0]->GetImageWidth(), 32);
    device->Clear(qxClearTarget, {1.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    const std::vector<uint32_t> pixels = Frame();
    EXPECT_EQ(pixels.size(), 32u * 48u);
    EXPECT_EQ(pixels.back(), 0xFFFFFF00u);
    delete slots[0];
    // The listeners are locals and the device still holds their addresses, so they are taken off
    // before they go out of scope.
    device->RemoveResetListener(&first);
    device->RemoveResetListener(&second);
}

// A reset at the same size keeps the back buffer; owners still hear of it, and drawing goes on.
TEST_F(qxGLVideoTest, ResetAtTheSameSizeKeepsDrawing)
{
    std::vector<std::string> journal;
    JournalListener listener("listener", journal);
    device->AddResetListener(&listener);
    std::vector<qxTexture*> slots(1, nullptr);
    // The slot is filled again even though the size did not change; the caller owns this handle
    // too.
    ASSERT_TRUE(device->Init(nullptr, {kSize, kSize}, slots));
    EXPECT_EQ(journal, (std::vector<std::string>{"listener lost", "listener reset"}));
    ASSERT_NE(slots[0], nullptr);
    EXPECT_EQ(slots[0]->GetImageWidth(), kSize);
    device->BeginScene();
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    DrawTriangles(Quad(0.5f, 0xFFFF0000u));
    device->EndScene();
    const std::vector<uint32_t> pixels = Frame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    EXPECT_EQ(pixels[kSize * kSize / 2 + kSize / 2], 0xFFFF0000u);
    delete slots[0];
    device->RemoveResetListener(&listener);
}

TEST_F(qxGLVideoTest, DrawsThatMakeNoPrimitivesChangeNothing)
{
    device->BeginScene();
    device->SetStreamSource(0, vertices.get());
    device->SetVertexDeclaration(declaration.get());
    device->SetShader(shader.get(), 0, 0);
    // Three ways to make nothing: types 0 and 7 name no primitive, and two vertices of type 4 fall
    // short of a triangle. None may count as a draw or add its vertices.
    for (const auto& [type, count] : {std::pair{0, 6}, std::pair{7, 6}, std::pair{4, 2}})
        device->Draw({0, count}, type);
    EXPECT_EQ(device->GetStats().drawCalls, 0);
    EXPECT_EQ(device->GetStats().vertices, 0);

    // Every fragment of the pass is one draw call.
    qxProgramShader twoFragments(device.get(), program, 2);
    device->SetShader(&twoFragments, 0, 0);
    device->Draw({0, 3}, qxTriangleList);
    EXPECT_EQ(device->GetStats().drawCalls, 2);
    // Two fragments make two draw calls, but the triangle counts once.
    EXPECT_EQ(device->GetStats().primitives, 1);
}

TEST_F(qxGLVideoTest, CachesSendOnlyChanges)
{
    // The first set of any state reaches GL, even with Direct3D's default value.
    const int64_t before = device->GetStateChanges();
    device->SetRenderState(qxRsZEnable, 1);
    device->SetRenderState(qxRsZEnable, 1);
    EXPECT_EQ(device->GetStateChanges(), before + 1);

    std::unique_ptr<qxTexture> texture(device->GetTexture(u"missing.qxt"));
    device->BeginScene();
    device->SetTextureStage(0, texture.get());
    device->SetTextureStage(0, texture.get());
    device->SetTextureStage(1, nullptr);
    // Three calls, one bind: the repeat is dropped, and clearing a stage that holds nothing
    // changes nothing.
    EXPECT_EQ(device->GetStats().textureBinds, 1);

    qxShaderParams block;
    const int32_t id = block.AddParam(u"CachedConstant", 0, false);
    // Passed along with the values as a mark of change: each SetFloat raises its change count,
    // even when it sets the same number. The data uploaded is the separate array, not the
    // parameter's own value.
    const qxShaderParam* const param = block.FindParamInChain(id);
    const std::array<float, 8> values{1, 2, 3, 4, 5, 6, 7, 8};
    block.SetFloat(id, 1.0f);
    device->SetVertexConstants(4, 2, param, values.data(), sizeof(values));
    device->SetVertexConstants(4, 2, param, values.data(), sizeof(values));
    // The second call meets the same parameter with an unchanged count and returns before any
    // comparison, so it is neither an upload nor a skip.
    EXPECT_EQ(device->GetStats().constantsUploaded, 1);
    EXPECT_EQ(device->GetStats().constantsSkipped, 0);
    // Same bytes under a new change count: compared and skipped.
    block.SetFloat(id, 1.0f);
    device->SetVertexConstants(4, 2, param, values.data(), sizeof(values));
    EXPECT_EQ(device->GetStats().constantsUploaded, 1);
    EXPECT_EQ(device->GetStats().constantsSkipped, 1);
    // A range past the registers is refused.
    device->SetPixelConstants(127, 2, param, values.data(), sizeof(values));
    EXPECT_EQ(device->GetStats().constantsUploaded, 1);
}

// Each step clears (which sets GL's write masks behind the device), draws its quads with the states set
// before each, and presents (which turns blending, depth, culling and stencil off behind the device): a state
// the device thinks GL still holds must be there, and a changed one must arrive alone.
TEST_F(qxGLVideoTest, StatesHoldThroughClearsAndPresentsAndChangeOneAtATime)
{
    // States are set before the quad is drawn and stay set afterwards. Later steps build on those
    // of earlier ones, so the steps cannot be reordered or run alone.
    struct Drawn
    {
        std::vector<std::pair<int32_t, uint32_t>> states;
        float z;
        uint32_t colour;
    };
    struct Step
    {
        const char* name;
        std::vector<Drawn> quads;
        uint32_t expected;
    };
    const uint32_t red = 0xFFFF0000u;
    const uint32_t green = 0xFF00FF00u;
    const uint32_t blue = 0xFF0000FFu;
    // Blended: white at alpha 0x80 over zero gives 0x80 in the colours, and 0x80 * 0x80 / 255 is
    // 0x40 in alpha. Without depth writes the clear's 1.0 remains, so green at 0.7 passes after
    // red at 0.5. For the stencil, red writes 1 and green is compared with 2, so red stays. In the
    // last step green matches 1, and blue fails after nothing but the reference has changed; GL
    // takes the reference and the function in one call, so both must be sent again.
    const Step steps[] = {
        {"alpha masked", {{{{qxRsColorWriteEnable, 7}}, 0.5f, 0x80FFFFFFu}}, 0x00FFFFFFu},
        {"still masked after a clear", {{{}, 0.5f, 0x80FF0000u}}, 0x00FF0000u},
        {"blended",
         {{{{qxRsColorWriteEnable, 15}, {qxRsAlphaBlendEnable, 1}, {qxRsSrcBlend, 5}, {qxRsDestBlend, 6}},
           0.5f,
           0x80FFFFFFu}},
         0x40808080u},
        {"still blended after a present", {{{}, 0.5f, 0x80FFFFFFu}}, 0x40808080u},
        {"nearer wins", {{{{qxRsAlphaBlendEnable, 0}, {qxRsZFunc, 2}}, 0.5f, red}, {{}, 0.7f, green}}, red},
        {"always passes", {{{{qxRsZFunc, 8}}, 0.5f, red}, {{}, 0.7f, green}}, green},
        {"no depth written", {{{{qxRsZFunc, 2}, {qxRsZWriteEnable, 0}}, 0.5f, red}, {{}, 0.7f, green}}, green},
        {"clockwise culled", {{{{qxRsZWriteEnable, 1}, {qxRsCullMode, 2}}, 0.5f, red}}, 0},
        {"none culled", {{{{qxRsCullMode, qxCullNone}}, 0.5f, green}}, green},
        {"stencil written, then tested",
         {{{{qxRsStencilEnable, 1}, {qxRsStencilFunc, 8}, {qxRsStencilPass, 3}, {qxRsStencilRef, 1}}, 0.5f, red},
          {{{qxRsZFunc, 8}, {qxRsStencilFunc, 3}, {qxRsStencilPass, 1}, {qxRsStencilRef, 2}}, 0.5f, green}},
         red},
        {"stencil reference changed alone",
         {{{{qxRsStencilFunc, 8}, {qxRsStencilPass, 3}, {qxRsStencilRef, 1}}, 0.5f, red},
          {{{qxRsStencilFunc, 3}, {qxRsStencilPass, 1}}, 0.5f, green},
          {{{qxRsStencilRef, 2}}, 0.5f, blue}},
         green},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Clears to zero in every channel, so masked alpha reads 0 and a quad that was culled
        // leaves 0.
        device->Clear(qxClearTarget | qxClearDepth | qxClearStencil, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
        for (const Drawn& quad : step.quads)
        {
            for (const auto& [state, value] : quad.states)
                device->SetRenderState(state, value);
            DrawTriangles(Quad(quad.z, quad.colour));
        }
        const uint32_t pixel = Frame()[0];
        // A near match, because blended values may be rounded by a step.
        EXPECT_TRUE(NearPixel(pixel, step.expected)) << std::hex << pixel;
    }
}

// Two programs over one register bank: each takes exactly the registers that changed since it last drew,
// including those changed while the other one drew.
TEST_F(qxGLVideoTest, ConstantRegistersReachEveryProgramThatMissedThem)
{
    // Two separate programs from the same text, so they have the same uniforms but each keeps its
    // own values in GL.
    const uint32_t first = device->CreateProgram(kRegisterVertexSource, kFragmentSource);
    const uint32_t second = device->CreateProgram(kRegisterVertexSource, kFragmentSource);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    struct Step
    {
        int32_t reg;
        std::array<float, 4> value;
        uint32_t program;
        uint32_t expected; // colour = (c0.x, c1.y, c3.z)
    };
    // The second program first draws in step 2 and needs c0 and c3 as well as the new c1, hence
    // white. In step 3 the first takes the new c0 and also c1, which it missed: cyan. Step 4
    // changes c2, which neither reads, but the second still has to receive the c0 set for the
    // first.
    const Step steps[] = {
        {0, {1, 0, 0, 0}, first, 0xFFFF0000u},  {3, {0, 0, 1, 0}, first, 0xFFFF00FFu},
        {1, {0, 1, 0, 0}, second, 0xFFFFFFFFu}, {0, {0, 0, 0, 0}, first, 0xFF00FFFFu},
        {2, {1, 1, 1, 1}, second, 0xFF00FFFFu},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        device->SetVertexConstants(step.reg, 1, nullptr, step.value.data(), sizeof(step.value));
        // Only the handle is new in each round; the GL programs stay, and with them the values
        // they received earlier.
        shader = std::make_unique<qxProgramShader>(device.get(), step.program);
        device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        DrawTriangles(Quad(0.5f, 0));
        EXPECT_EQ(Frame()[0], step.expected) << i;
    }
}

TEST_F(qxGLVideoTest, ChangesSendOnlyTheirOwnGLCalls)
{
    // The one program with an integer uniform, kept apart so the other can show that integer
    // changes cost it nothing.
    const uint32_t integers = device->CreateProgram(kVertexSource, kIntegerFragmentSource);
    program = device->CreateProgram(kRegisterVertexSource, kFragmentSource);
    ASSERT_NE(program, 0u);
    ASSERT_NE(integers, 0u);
    std::unique_ptr<qxTexture> textures[] = {std::unique_ptr<qxTexture>(device->GetTexture(u"first.qxt")),
                                             std::unique_ptr<qxTexture>(device->GetTexture(u"second.qxt"))};
    // Feeds the position and no colour, to have a layout with one array fewer.
    std::unique_ptr<qxVertexDeclaration> positions(device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}}));
    const std::array<float, 16> registers{};
    device->SetVertexConstants(0, 4, nullptr, registers.data(), sizeof(registers));
    device->SetTextureStage(0, textures[0].get());
    // The first draws send everything, which also has libepoxy resolve every entry point recorded below.
    shader = std::make_unique<qxProgramShader>(device.get(), integers);
    DrawTriangles(Quad(0.5f, 0));
    shader = std::make_unique<qxProgramShader>(device.get(), program);
    DrawTriangles(Quad(0.5f, 0));
    // Blending goes on and off and a sampler setting changes, so that these entry points too are
    // called before the hooks replace them.
    device->SetRenderState(qxRsAlphaBlendEnable, 1);
    DrawTriangles(Quad(0.5f, 0));
    device->SetRenderState(qxRsAlphaBlendEnable, 0);
    device->SetSamplerState(0, 9, 1);
    DrawTriangles(Quad(0.5f, 0));
    // Set back without a draw, so one change is still waiting when the recording starts; the first
    // recorded draw must send exactly that.
    device->SetSamplerState(0, 9, 0);

    GLCallRecorder recorder;
    const auto draw = [&] {
        // Emptied first, so each comparison covers a single draw and the state changes made just
        // before it.
        recorder.calls.clear();
        DrawTriangles(Quad(0.5f, 0));
        return recorder.calls;
    };
    using Calls = std::vector<std::string>;
    // Stage 0's sampler object, which takes the stage's settings.
    GLint bound = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_SAMPLER_BINDING, &bound);
    const std::string sampler = " " + std::to_string(bound);
    EXPECT_EQ(draw(), (Calls{"glSamplerParameterf" + sampler + " 33082"})) << "the minimum level alone";
    EXPECT_EQ(draw(), Calls{}) << "nothing changed";
    device->SetRenderState(qxRsAlphaBlendEnable, 1);
    // 3042 is GL_BLEND.
    EXPECT_EQ(draw(), Calls{"glEnable 3042"});
    device->SetRenderState(qxRsSrcBlend, 5);
    device->SetRenderState(qxRsZWriteEnable, 1); // the default, already sent
    // 770 is GL_SRC_ALPHA. GL takes the factors together, so the unchanged destination factor 0
    // goes along, and the alpha pair repeats the colour pair.
    EXPECT_EQ(draw(), Calls{"glBlendFuncSeparate 770 0 770 0"});
    device->SetRenderState(qxRsAlphaBlendEnable, 0);
    device->SetRenderState(qxRsZEnable, 0);
    // 2929 is GL_DEPTH_TEST. It comes first although blending was changed first: the device sends
    // changes at the draw, in its own order and not in that of the calls.
    EXPECT_EQ(draw(), (Calls{"glDisable 2929", "glDisable 3042"}));

    const std::array<float, 4> value{1, 2, 3, 4};
    device->SetVertexConstants(3, 1, nullptr, value.data(), sizeof(value));
    // Elements of a uniform array have consecutive locations, so register 3 is found at the base
    // plus 3, with a count of 1.
    const GLint base = glGetUniformLocation(program, "vs_c");
    EXPECT_EQ(draw(), Calls{"glUniform4fv " + std::to_string(base + 3) + " 1"}) << "the changed register alone";

    // Another texture with the same settings binds its texture and nothing else; a changed setting goes alone.
    device->SetTextureStage(0, textures[1].get());
    // Texture binds are not among the recorded calls, so an empty list means that no sampler
    // setting was repeated.
    EXPECT_EQ(draw(), Calls{});
    device->SetSamplerState(0, 5, 1);
    // 10240 is GL_TEXTURE_MAG_FILTER and 9728 is GL_NEAREST.
    EXPECT_EQ(draw(), (Calls{"glSamplerParameteri" + sampler + " 10240 9728"}));

    // An array the next layout does not feed goes off, and comes back with the layout that feeds it.
    device->SetVertexDeclaration(positions.get());
    recorder.calls.clear();
    // Drawn directly, since DrawTriangles would put the two-element layout back.
    device->Draw({0, 6}, qxTriangleList);
    EXPECT_EQ(recorder.calls, Calls{"glDisableVertexAttribArray 4"});
    EXPECT_EQ(draw(), Calls{"glEnableVertexAttribArray 4"});

    // Integer uniforms go when their values changed since the program last drew, whole, and only then.
    const int32_t flag[4] = {1, 0, 0, 0};
    // Sets one element starting at index 1. The uniform has two elements and is sent whole, hence
    // the count of 2 once its program draws.
    device->SetIntegerConstants("qx_k_Flag", 1, 1, flag);
    EXPECT_EQ(draw(), Calls{}) << "the drawing program has no integer uniform";
    shader = std::make_unique<qxProgramShader>(device.get(), integers);
    const GLint flags = glGetUniformLocation(integers, "qx_k_Flag");
    EXPECT_EQ(draw(), (Calls{"glUniform4iv " + std::to_string(flags) + " 2"}));
    device->SetIntegerConstants("qx_k_Flag", 1, 1, flag);
    // Setting equal values does not mark the uniform as changed.
    EXPECT_EQ(draw(), Calls{});
}

// A layout that feeds fewer arrays than the one before leaves the others off: the program reads their
// constant value (for the colour, the device's mark of none, all channels -1, shown as 0), not the previous
// layout's buffer.
TEST_F(qxGLVideoTest, ArraysTheLayoutNoLongerFeedsAreNotRead)
{
    std::unique_ptr<qxVertexDeclaration> positions(device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}}));
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    // Leaves the colour array switched on and red data in the buffer, so an array left on by
    // mistake would show red again below.
    DrawTriangles(Quad(0.5f, 0xFFFF0000u));
    EXPECT_EQ(Frame()[0], 0xFFFF0000u);
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    device->SetVertexDeclaration(positions.get());
    device->Draw({0, 6}, qxTriangleList);
    EXPECT_EQ(Frame()[0], 0u);
}

TEST_F(qxGLVideoTest, FormatChecksAreCachedUntilInit)
{
    EXPECT_TRUE(device->CheckFormat(0, qxResourceTexture, qxD3DA8R8G8B8));
    EXPECT_TRUE(device->CheckFormat(qxUsageRenderTarget, qxResourceSurface, qxD3DD24S8));
    // A block-compressed format cannot be rendered to.
    EXPECT_FALSE(device->CheckFormat(qxUsageRenderTarget, qxResourceTexture, qxD3DDXT1));
    const int32_t cached = device->GetFormatCheckCacheSize();
    device->CheckFormat(0, qxResourceTexture, qxD3DA8R8G8B8);
    // The same question again is answered from the cache and adds no entry.
    EXPECT_EQ(device->GetFormatCheckCacheSize(), cached);
    std::vector<qxTexture*> none;
    device->Init(nullptr, {kSize, kSize}, none);
    // The answers belong to the adapter as it was initialised, so Init must drop them.
    EXPECT_EQ(device->GetFormatCheckCacheSize(), 0);
    // The 24-bit format cannot be a target here; the choice falls on the 32-bit one with the same
    // channels and an unused byte.
    EXPECT_EQ(device->ChooseTextureFormat(qxD3DR8G8B8, qxUsageRenderTarget, qxResourceTexture), qxD3DX8R8G8B8);
}

TEST_F(qxGLVideoTest, IdenticalDeclarationsShareOneLayout)
{
    const int32_t before = device->GetSharedDeclarationCount();
    std::unique_ptr<qxVertexDeclaration> a(device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}}));
    std::unique_ptr<qxVertexDeclaration> b(device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}}));
    // Two handles were made, but the count rises by one.
    EXPECT_EQ(device->GetSharedDeclarationCount(), before + 1);
    a.reset();
    // Deleting the first handle must leave the shared elements to the second; the layout goes with
    // its last holder.
    ASSERT_EQ(b->GetElements().size(), 2u);
    EXPECT_EQ(b->GetElements()[1].usage, 5);
    b.reset();
    EXPECT_EQ(device->GetSharedDeclarationCount(), before);
}

TEST_F(qxGLVideoTest, DeletingTheBoundDeclarationUnbindsIt)
{
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    DrawTriangles(Quad(0.5f, 0xFFFF0000u));
    // A second handle keeps the shared layout alive, so only the bound handle goes.
    std::unique_ptr<qxVertexDeclaration> twin(
        device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 10, 0}}));
    declaration.reset();
    device->Draw({0, 6}, qxTriangleList); // no layout bound: nothing to read, nothing drawn
    // The twin shares the layout that the deleted handle had. The device must have noted that
    // nothing is bound, or it could take this for a repeat and leave the next draw without a
    // layout.
    declaration = std::move(twin);
    DrawTriangles(Quad(0.5f, 0xFF00FF00u));
    EXPECT_EQ(Frame()[kSize * kSize / 2 + kSize / 2], 0xFF00FF00u);
}

TEST_F(qxGLVideoTest, IndexBuffersPickTheirWidthAndWriteBackThroughTheSlot)
{
    // With 65536 vertices the highest index is 65535, which still fits in 16 bits; one vertex more
    // needs the wide form.
    std::unique_ptr<qxIndexBuffer> narrow(device->CreateIndexBuffer(10, 65536, false, true));
    std::unique_ptr<qxIndexBuffer> wide(device->CreateIndexBuffer(10, 65537, false, true));
    EXPECT_TRUE(narrow->Is16Bit());
    EXPECT_FALSE(wide->Is16Bit());

    // GetElement gives out a 32-bit slot even in a 16-bit buffer, so what is written there has to
    // be packed into the storage by Unlock at the latest. Reading all ten back shows that none is
    // lost, the last included.
    ASSERT_NE(narrow->Lock({0, 10}, 0), nullptr);
    for (int32_t i = 0; i < 10; ++i)
        *narrow->GetElement(i) = static_cast<uint32_t>(i);
    narrow->Unlock();
    ASSERT_NE(narrow->Lock({0, 10}, qxLockRead), nullptr);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(*narrow->GetElement(i), static_cast<uint32_t>(i));
    narrow->Unlock();

    // Ranges are checked: a batch from a file cannot reach past the buffer.
    EXPECT_EQ(narrow->Lock({5, 6}, 0), nullptr);
    EXPECT_EQ(vertices->Lock({-1, 2}, 0), nullptr);
    EXPECT_EQ(vertices->Lock({0, 17}, 0), nullptr);
}

TEST_F(qxGLVideoTest, BuffersAreMadeAtTheirFirstUseAndDrawAsThoughMadeWhenCreated)
{
    // Made at the start for effects the menu never draws: nothing is taken for them until they are used.
    std::unique_ptr<qxVertexBuffer> late(device->CreateVertexBuffer(sizeof(Vertex), 6, false, true));
    std::unique_ptr<qxIndexBuffer> indices(device->CreateIndexBuffer(6, 6, false, true));
    // The GL types show GetName, which stays 0 until the GL buffer exists.
    auto& lateGL = static_cast<qxGLVertexBuffer&>(*late);
    auto& indicesGL = static_cast<qxGLIndexBuffer&>(*indices);
    EXPECT_TRUE(late->IsValid());
    EXPECT_TRUE(indices->IsValid());
    EXPECT_EQ(lateGL.GetName(), 0u);
    EXPECT_EQ(indicesGL.GetName(), 0u);

    // Frames come and go with other buffers; a read of the untouched one finds zeros, and makes no GL buffer.
    device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    DrawTriangles(Quad(0.5f, 0xFFFF0000u));
    EXPECT_EQ(Frame()[kSize * kSize / 2 + kSize / 2], 0xFFFF0000u);
    const auto* const zeros = static_cast<const uint8_t*>(late->Lock({0, 6}, qxLockRead));
    ASSERT_NE(zeros, nullptr);
    EXPECT_TRUE(std::all_of(zeros, zeros + 6 * sizeof(Vertex), [](uint8_t b) { return b == 0; }));
    late->Unlock();
    // The zeros came from memory on the CPU side; a read alone is no reason to create the GL
    // buffer.
    EXPECT_EQ(lateGL.GetName(), 0u);

    // Drawn unwritten, both hold zeros as a buffer made at creation did: six indices of vertex 0, a point where
    // nothing shows.
    device->SetStreamSource(0, late.get());
    device->SetIndices(indices.get());
    device->SetVertexDeclaration(declaration.get());
    device->SetShader(shader.get(), 0, 0);
    // Needs both buffers on the GL side, so this draw is what creates them.
    device->DrawIndexed({0, 6}, {0, 6}, qxTriangleList);
    EXPECT_NE(lateGL.GetName(), 0u);
    EXPECT_NE(indicesGL.GetName(), 0u);
    EXPECT_EQ(Frame()[kSize * kSize / 2 + kSize / 2], 0xFFFF0000u);

    // Written long after their creation, they draw what was written.
    const std::vector<Vertex> green = Quad(0.5f, 0xFF00FF00u);
    // The GL buffers exist by now, so the new contents have to be carried into them before the
    // next draw, without binding them again.
    auto* const bits = static_cast<Vertex*>(late->Lock({0, 6}, 0));
    ASSERT_NE(bits, nullptr);
    std::copy(green.begin(), green.end(), bits);
    late->Unlock();
    ASSERT_NE(indices->Lock({0, 6}, 0), nullptr);
    for (int32_t i = 0; i < 6; ++i)
        *indices->GetElement(i) = static_cast<uint32_t>(i);
    indices->Unlock();
    device->DrawIndexed({0, 6}, {0, 6}, qxTriangleList);
    EXPECT_EQ(Frame()[kSize * kSize / 2 + kSize / 2], 0xFF00FF00u);

    // One first written and only then drawn is made from what was written.
    std::unique_ptr<qxVertexBuffer> written(device->CreateVertexBuffer(sizeof(Vertex), 6, false, true));
    const std::vector<Vertex> blue = Quad(0.5f, 0xFF0000FFu);
    auto* const more = static_cast<Vertex*>(written->Lock({0, 6}, 0));
    ASSERT_NE(more, nullptr);
    std::copy(blue.begin(), blue.end(), more);
    written->Unlock();
    device->SetStreamSource(0, written.get());
    // The index buffer still holds 0 to 5, so the six vertices are drawn in the order they were
    // written.
    device->DrawIndexed({0, 6}, {0, 6}, qxTriangleList);
    EXPECT_EQ(Frame()[kSize * kSize / 2 + kSize / 2], 0xFF0000FFu);
    // Both buffers are locals, so they are taken off the device before they go.
    device->SetStreamSource(0, nullptr);
    device->SetIndices(nullptr);
}

TEST_F(qxGLVideoTest, TexturesUploadConvertAndCloneWithDefaultSettings)
{
    qxTextureDesc desc;
    desc.format = qxFormatA8R8G8B8;
    desc.imageWidth = desc.surfaceWidth = 2;
    desc.imageHeight = desc.surfaceHeight = 2;
    std::unique_ptr<qxTexture> texture(device->CreateTexture(desc));
    ASSERT_TRUE(texture->IsValid());
    const std::array<uint8_t, 12> bgr{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Rows of two texels at three bytes, so the pitch is 6. The bytes 1, 2, 3 are blue, green, red
    // and become 0xFF030201: the converter fills the absent alpha with FF.
    texture->Upload({0, 0, 2, 2}, 0, {const_cast<uint8_t*>(bgr.data()), 6}, qxFormatR8G8B8);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(device->ReadRenderTarget(texture.get(), pixels));
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF030201u, 0xFF060504u, 0xFF090807u, 0xFF0C0B0Au}));

    // A lock of one texel keeps the others.
    const qxIntRect corner{1, 1, 2, 2};
    const qxLockedRect locked = texture->Lock(&corner, 0);
    ASSERT_NE(locked.bits, nullptr);
    // The bits point at the locked texel itself, but the pitch is that of a whole row: two texels
    // of four bytes.
    EXPECT_EQ(locked.pitch, 8);
    *static_cast<uint32_t*>(locked.bits) = 0xFFABCDEFu;
    texture->Unlock(0);
    ASSERT_TRUE(device->ReadRenderTarget(texture.get(), pixels));
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF030201u, 0xFF060504u, 0xFF090807u, 0xFFABCDEFu}));

    auto* const own = static_cast<qxGLTexture*>(texture.get());
    own->SetAddressU(qxAddressClamp);
    std::unique_ptr<qxTexture> clone(texture->Clone());
    // Sampler settings belong to the handle, not to the shared resource: the clone starts with
    // wrap although its source was set to clamp.
    EXPECT_EQ(static_cast<qxGLTexture*>(clone.get())->GetAddressU(), qxAddressWrap);
    EXPECT_EQ(clone->GetName(), texture->GetName());
    // A handle bound to a stage and destroyed while a clone keeps the resource leaves the stage: freeing the
    // resource later must not meet it there.
    std::unique_ptr<qxTexture> bound(texture->Clone());
    device->SetTextureStage(0, bound.get());
    bound.reset();
    // Now the clone is the last holder, and the texel written through the first handle must still
    // be there.
    texture.reset();
    // The resource lives on while a clone holds it.
    ASSERT_TRUE(device->ReadRenderTarget(clone.get(), pixels));
    EXPECT_EQ(pixels[3], 0xFFABCDEFu);

    // No level count: the whole chain.
    desc.levels = 0;
    desc.imageWidth = desc.surfaceWidth = 16;
    std::unique_ptr<qxTexture> chain(device->CreateTexture(desc));
    // The height is still 2, so the chain runs 16 by 2, 8 by 1, 4 by 1, 2 by 1 and 1 by 1: five
    // levels.
    EXPECT_EQ(chain->GetLevelCount(), 5);

    desc.kind = 7;
    // An unknown kind gives null instead of a handle that is not valid.
    EXPECT_EQ(device->CreateTexture(desc), nullptr);
}

TEST_F(qxGLVideoTest, CubeTexturesHaveSixFaceHandles)
{
    qxTextureDesc desc;
    desc.kind = qxTextureCube;
    desc.format = qxFormatA8R8G8B8;
    // A cube is given its width alone; the height follows, as its faces are square.
    desc.imageWidth = 4;
    std::unique_ptr<qxTexture> cube(device->CreateTexture(desc));
    auto* const own = static_cast<qxGLTexture*>(cube.get());
    ASSERT_TRUE(own->IsValid());
    EXPECT_EQ(own->GetImageHeight(), 4);
    ASSERT_NE(own->GetPart(5), nullptr);
    // Faces are numbered 0 to 5, and a number past the end gives null.
    EXPECT_EQ(own->GetPart(6), nullptr);
    EXPECT_EQ(own->GetPart(5)->GetKind(), qxTextureCubeFace);
    std::vector<uint32_t> face(16, 0xFF112233u);
    // A face is written and read like a plain texture; the pitch is four texels of four bytes.
    own->GetPart(2)->Upload({0, 0, 4, 4}, 0, {face.data(), 16}, qxFormatA8R8G8B8);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(device->ReadRenderTarget(own->GetPart(2), pixels));
    EXPECT_EQ(pixels, face);
}

namespace
{

// The material system's part for the debug drawing: "qxLine.QXS" becomes the test program.
qxShader* LoadLineShader(qxVideoDevice* device, const qxString& name)
{
    // Answers for this one name on a GL device; anything else gets null.
    auto* const gl = dynamic_cast<qxGLVideo*>(device);
    if (gl == nullptr || name != qxString(u"qxLine.QXS"))
        return nullptr;
    return new qxProgramShader(gl, gl->CreateProgram(kVertexSource, kFragmentSource));
}

} // namespace

TEST(qxGLDebugDrawTest, DebugPrimitivesDrawWithTheLineShaderAndCountNothing)
{
    qxGLVideo device(qxGLContext::CreateHeadless(kSize, kSize));
    device.SetShaderLoader(LoadLineShader);
    std::vector<qxTexture*> none;
    ASSERT_TRUE(device.Init(nullptr, {kSize, kSize}, none));
    // The loader is gone before the first draw, so the device must have fetched its line shader
    // during Init and kept it.
    device.SetShaderLoader(nullptr);
    device.BeginScene();
    device.Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // The corners at 3 and -3 lie outside the screen, so this one triangle covers all of it,
    // behind the line at depth 0.2.
    device.DrawTriangle({-1, 1, 0.5f}, {3, 1, 0.5f}, {-1, -3, 0.5f}, {0.0f, 0.0f, 1.0f, 1.0f});
    // A quarter pixel below the centre of row 60.
    device.DrawLine({-1, -0.8828125f, 0.2f}, {1, -0.8828125f, 0.2f}, {1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(device.GetStats().drawCalls, 0);
    EXPECT_EQ(device.GetStats().vertices, 0);
    device.Present();
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(device.ReadFrontBuffer(pixels));
    // Blue from the triangle at the centre; further down the line is red in row 60 alone, and row
    // 61 is blue again.
    EXPECT_EQ(pixels[kSize / 2 * kSize + kSize / 2], 0xFF0000FFu);
    EXPECT_EQ(pixels[60 * kSize + 10], 0xFFFF0000u);
    EXPECT_EQ(pixels[61 * kSize + 10], 0xFF0000FFu);
}

TEST(qxGLCapsTest, VertexProcessingAndShaderTargets)
{
    struct Case
    {
        qxAdapterCaps adapter;
        uint32_t caps;
        int32_t registers;
        bool mixed;
        bool software;
    };
    // The second adapter differs from the first only in its two ids and still gets mixed
    // processing, so the ids take part in the choice. A lower version, or none, also leads to
    // mixed processing with 8192 registers. With the flag off, all vertex work is done in
    // software.
    const std::array<Case, 5> cases{{
        {{0x8086, 0x1234, 20, true, 256}, 3, 256, false, false},
        {{0x10DE, 0x0187, 20, true, 256}, 2, 8192, true, false},
        {{0x1002, 0x5157, 11, true, 96}, 2, 8192, true, false},
        {{0x8086, 0x1234, 0, true, 0}, 2, 8192, true, false},
        {{0x8086, 0x1234, 0, false, 0}, 0, 8192, false, true},
    }};
    for (const Case& c : cases)
    {
        const qxVertexProcessing chosen = ChooseVertexProcessing(c.adapter);
        EXPECT_EQ(chosen.caps, c.caps) << c.adapter.deviceId;
        EXPECT_EQ(chosen.registers, c.registers);
        EXPECT_EQ(chosen.mixed, c.mixed);
        EXPECT_EQ(chosen.software, c.software);
    }
    // Versions above 20 are held at 2_0; lower ones split into their digits, so 11 becomes 1_1.
    EXPECT_EQ(ShaderTarget("ps", 30), qxString(u"ps_2_0"));
    EXPECT_EQ(ShaderTarget("vs", 11), qxString(u"vs_1_1"));
    EXPECT_EQ(ShaderTarget("ps", 0), qxString(u"ps_0_0"));
}

TEST(qxGLGammaTest, RampFollowsBrightnessAndContrast)
{
    const std::array<uint16_t, 256> identity = BuildGammaRamp(0.0f, 0.0f);
    EXPECT_EQ(identity[0], 0);
    EXPECT_EQ(identity[1], 256);
    // Without brightness or contrast, entry n is n * 256, so the last one is 65280 and not 65535.
    EXPECT_EQ(identity[255], 65280);

    // A contrast of 0.25 flattens 64 entries at each end and doubles the slope between them to 512
    // a step. Entry 127 is thus 32767 + 63 * 512 = 65023, while entry 129 would be 66047 and is
    // cut to 65535.
    const std::array<uint16_t, 256> shifted = BuildGammaRamp(0.5f, 0.25f);
    EXPECT_EQ(shifted[0], 32767);
    EXPECT_EQ(shifted[63], 32767);
    EXPECT_EQ(shifted[64], 32767);
    EXPECT_EQ(shifted[65], 32767 + 512);
    EXPECT_EQ(shifted[127], 65023);
    EXPECT_EQ(shifted[129], 65535); // clamped
    EXPECT_EQ(shifted[191], 65535);
    EXPECT_EQ(shifted[192], 65535);

    // n = 153 leaves no rising part and the top entries overwrite the overlap.
    const std::array<uint16_t, 256> steep = BuildGammaRamp(0.1f, 0.6f);
    // The top part starts at 256 - 153 = 103, inside the 153 low entries, and wins there. Entry
    // 102 keeps the low value, 0.1 * 65535 cut to 6553, and the next one jumps to full.
    EXPECT_EQ(steep[102], 6553);
    EXPECT_EQ(steep[103], 65535);
}

TEST(qxVideoFactoryTest, NullWhenAskedByTheEnvironment)
{
    qxLogCapture capture;
    setenv("MORVANE_VIDEO", "null", 1);
    std::unique_ptr<qxVideoDevice> device(CreateVideoDevice(nullptr));
    // The environment is shared by the whole process, so the variable is removed at once. The next
    // device then comes out as GL, which shows that it is read at each creation.
    unsetenv("MORVANE_VIDEO");
    EXPECT_NE(dynamic_cast<qxNullVideoDevice*>(device.get()), nullptr);
    std::unique_ptr<qxVideoDevice> gl(CreateVideoDevice(nullptr));
    EXPECT_NE(dynamic_cast<qxGLVideo*>(gl.get()), nullptr);
}

namespace
{

// The window and width of each context requested, so the test can see how often the maker was
// called and with what.
std::vector<std::pair<qxWindow*, int32_t>> g_madeFor;

qxGLContext* MakeContext(qxWindow* window, qxIntPoint size)
{
    g_madeFor.emplace_back(window, size.x);
    return qxGLContext::CreateHeadless(size.x, size.y);
}

} // namespace

TEST(qxVideoFactoryTest, WithAContextMakerTheDeviceIsCreatedOnTheWindowInit)
{
    std::unique_ptr<qxVideoDevice> device(CreateVideoDevice(nullptr));
    ASSERT_NE(dynamic_cast<qxGLVideo*>(device.get()), nullptr);
    static_cast<qxGLVideo*>(device.get())->SetContextMaker(MakeContext);
    std::vector<qxTexture*> none;
    // Without a window there is nothing to create on.
    EXPECT_FALSE(device->Init(nullptr, {32, 16}, none));
    EXPECT_TRUE(g_madeFor.empty());
    // A window over a headless platform window will do, as MakeContext notes the address and asks
    // nothing of it.
    qxWindow stand_in(std::make_unique<qxHeadlessWindow>(qxPlatformWindowDesc{}), false);
    qxWindow* const window = &stand_in;
    EXPECT_TRUE(device->Init(window, {32, 16}, none));
    EXPECT_TRUE(device->Init(nullptr, {24, 16}, none));
    // One entry after two successful Inits: the second, given no window, keeps the one it has and
    // resizes without asking for another context.
    EXPECT_EQ(g_madeFor, (std::vector<std::pair<qxWindow*, int32_t>>{{window, 32}}));
    EXPECT_EQ(device->GetBackBufferSize().x, 24);
}

// The device's size is what the player sees: a window takes it (once the window system reports the resize), a
// full-screen window changes the display's mode at once; the modes the window's display offers are listed even
// though the device draws off screen.
TEST(qxVideoFactoryTest, TheWindowTakesEverySizeTheDeviceIsSetTo)
{
    for (const bool fullScreen : {false, true})
    {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        qxPlatformWindowDesc desc;
        desc.fullScreen = fullScreen;
        auto platform = std::make_unique<qxHeadlessWindow>(desc);
        qxHeadlessWindow* const headless = platform.get();
        // The list comes back with the smaller size first although it is given the other way
        // round, and the empty size is dropped.
        headless->SetDisplayModes({{1024, 768}, {0, 0}, {800, 600}});
        qxWindow window(std::move(platform), fullScreen);
        std::unique_ptr<qxVideoDevice> device(CreateVideoDevice(nullptr));
        std::vector<qxTexture*> none;
        ASSERT_TRUE(device->Init(&window, {800, 600}, none));
        std::vector<std::pair<int32_t, int32_t>> modes;
        for (const qxDisplayMode& mode : device->GetDisplayModes())
            modes.emplace_back(mode.width, mode.height);
        EXPECT_EQ(modes, (std::vector<std::pair<int32_t, int32_t>>{{800, 600}, {1024, 768}}));

        // No window is passed, so the new size has to reach the one remembered from the first
        // Init.
        ASSERT_TRUE(device->Init(nullptr, {1024, 768}, none));
        // In a window the new size arrives as a message, so it has to be pumped before the client
        // size is compared.
        window.PumpMessages();
        int32_t clientWidth = 0;
        int32_t clientHeight = 0;
        headless->GetClientSize(clientWidth, clientHeight);
        EXPECT_EQ(clientWidth, 1024);
        EXPECT_EQ(clientHeight, 768);
        // Full screen, no size message follows: the window's own record follows the mode at once.
        if (fullScreen)
        {
            EXPECT_EQ(window.width, 1024);
        }
        int32_t displayWidth = 0;
        int32_t displayHeight = 0;
        headless->GetDisplaySize(displayWidth, displayHeight);
        // A window leaves the display at 800 wide; full screen changes the display's own mode.
        EXPECT_EQ(displayWidth, fullScreen ? 1024 : 800);
        device->Clear(qxClearTarget, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
        device->Present();
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(device->ReadFrontBuffer(pixels));
        // The comparison covers the size as well as the colour: a full 1024 by 768 picture has to
        // come back.
        EXPECT_EQ(pixels, std::vector<uint32_t>(1024 * 768, 0xFF0000FFu));

        // Back to the menus' size; a size the window has already changes nothing more.
        ASSERT_TRUE(device->Init(nullptr, {800, 600}, none));
        window.PumpMessages();
        headless->GetClientSize(clientWidth, clientHeight);
        EXPECT_EQ(clientWidth, 800);
        EXPECT_EQ(clientHeight, 600);
        ASSERT_TRUE(device->Init(nullptr, {800, 600}, none));
        std::vector<qxPlatformEvent> pending;
        headless->PollEvents(pending);
        // The queue was emptied by the pump above, so an event here would mean that the window had
        // been resized to the size it already had.
        EXPECT_TRUE(pending.empty());
    }
}

TEST(qxVideoFactoryTest, AHeadlessWindowGetsAnOffScreenContext)
{
    setenv("MORVANE_WINDOW", "headless", 1);
    // The variable has to be set while Create chooses its platform window; it is removed right
    // after, so later tests are not affected.
    std::unique_ptr<qxWindow> window(qxWindow::Create(u"test", {0, 0, 40, 30}, false, VideoWantsOpenGLWindow()));
    unsetenv("MORVANE_WINDOW");
    ASSERT_NE(window->GetPlatformWindow(), nullptr);
    std::unique_ptr<qxVideoDevice> device(CreateVideoDevice(nullptr));
    std::vector<qxTexture*> none;
    ASSERT_TRUE(device->Init(window.get(), {40, 30}, none));
    device->Clear(qxClearTarget, {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    device->Present();
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(device->ReadFrontBuffer(pixels));
    EXPECT_EQ(pixels, std::vector<uint32_t>(40 * 30, 0xFF00FF00u));
}

TEST(qxGLVideoTeardownTest, QueryAcquiredWithoutAContextStillBelongsToTheDevice)
{
    // Declared outside the block so that it outlives the device and can be looked at afterwards.
    Occlusion query;
    {
        qxGLVideo device; // no context yet: nothing can be made current
        device.AcquireOcclusionQuery(&query);
        EXPECT_EQ(query.device, &device);
        // Without a context no GL query can be made, yet the query is registered with its device.
        EXPECT_EQ(query.hardwareQuery, 0u);
        query.Begin();
        query.End();
        device.PollOcclusionQueries(true);
        // The poll ends the wait without delivering a result, so the owner is not left waiting for
        // one that cannot come.
        EXPECT_FALSE(query.issued);
        EXPECT_TRUE(query.results.empty());
    }
    // The pointer must be cleared, or the query would later refer to a destroyed device.
    EXPECT_EQ(query.device, nullptr) << "the device forgot it on its way out";
}

TEST(qxGLVideoTeardownTest, HandlesHeldByOwnersOutliveTheDevice)
{
    // Owners (meshes, the sprite batcher, static caches) may delete their handles after the device is gone:
    // the device releases only GL objects and leaves the handles to them.
    auto device = std::make_unique<qxGLVideo>(qxGLContext::CreateHeadless(16, 16));
    std::vector<qxTexture*> slots(1, nullptr);
    ASSERT_TRUE(device->Init(nullptr, {16, 16}, slots));
    qxTextureDesc desc;
    desc.imageWidth = desc.surfaceWidth = desc.imageHeight = desc.surfaceHeight = 4;
    std::unique_ptr<qxTexture> texture(device->CreateTexture(desc));
    std::unique_ptr<qxTexture> clone(texture->Clone());
    std::unique_ptr<qxVertexBuffer> vertices(device->CreateVertexBuffer(16, 4, true, true));
    std::unique_ptr<qxIndexBuffer> indices(device->CreateIndexBuffer(6, 4, false, true));
    std::unique_ptr<qxVertexDeclaration> declaration(device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}}));
    std::unique_ptr<qxDepthStencil> depth(device->CreateDepthStencil({4, 4}, qxFormatD16, false, nullptr));
    Occlusion query;
    device->AcquireOcclusionQuery(&query);
    // Everything made above is still held here, so the device goes first and the handles are
    // deleted after it, at the end of the test.
    device.reset();

    EXPECT_EQ(query.device, nullptr);
    EXPECT_EQ(query.hardwareQuery, 0u);
    // The handles stay usable as objects but report that their GL side is gone, and a lock returns
    // null.
    EXPECT_FALSE(texture->IsValid());
    EXPECT_FALSE(vertices->IsValid());
    EXPECT_EQ(vertices->Lock({0, 1}, 0), nullptr);
    // The element list is kept with the handle and not in GL, so it can still be read.
    ASSERT_EQ(declaration->GetElements().size(), 1u);
    // The back buffer's handle belongs to the caller as well, and is deleted here without its
    // device.
    delete slots[0];
}

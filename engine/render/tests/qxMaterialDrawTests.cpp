// Materials drawn by the GL device (headless EGL): a textured, lit quad from the sample HLSL pair, from the
// fixed-function pair and from both mixed pairs gives the expected pixels; constants found along the
// parent chain are uploaded once; a missing parameter is reported once per instance and fragment.
#include "render/qxMaterialShader.h"

#include "render/qxFragmentStates.h"
#include "render/qxProgramConstants.h"
#include "render/qxRecordingVideoBackend.h"

#include "base/qxMatrix.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "platform/qxGLContext.h"
#include "render/qxGLVideo.h"
#include "render/qxLinkedPrograms.h"
#include "render/qxShaderParams.h"
#include "tools/SampleBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Draws a small lit quad through the GL device on a headless context and checks its middle pixel,
// along with the constants, log lines and cached bindings behind it. The fixture writes the sample
// shaders, mounts the folder, starts the device and fills m_params, which stands for the drawing
// object and becomes the material's parent in DrawQuad. The plain tests in between need no device:
// they record the calls that fragment states and integer constants produce. The remaining tests
// cover detail levels, and loading, cloning and changing the parent.
constexpr int32_t kSize = 32;

// The layout must match the declaration made in SetUp: position at byte 0, normal at 12, colour at
// 24, texture coordinates at 28, 36 bytes in all.
struct Vertex
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex) == 36);

// Channels of an A8R8G8B8 word, each within one step of the expected value.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    for (int32_t shift = 0; shift < 32; shift += 8)
    {
        const int32_t a = static_cast<int32_t>(actual >> shift & 0xFF);
        const int32_t e = static_cast<int32_t>(expected >> shift & 0xFF);
        // One step is allowed for rounding: 0x7F or 0x81 passes for 0x80, but 0x82 does not.
        if (std::abs(a - e) > 1)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

class qxMaterialDraw : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteSampleShaders());
        // Mixed1 joins the fixed-function vertex stage to the HLSL pixel program, and Mixed2 does
        // the reverse, so the two kinds must agree on the varyings they pass.
        m_folder.Write("Shaders/Mixed1.QXS",
                       std::string("<S><Style><Technique><Pass><Fragment VShader='qxMeshLighting.QXLS'"
                                   " PShader='qxMesh.psh'/></Pass></Technique></Style></S>"));
        m_folder.Write("Shaders/Mixed2.QXS",
                       std::string("<S><Style><Technique><Pass><Fragment VShader='qxMesh.vsh'"
                                   " PShader='qxMeshStages.QXLS'/></Pass></Technique></Style></S>"));
        MountGameFolder();
        qxGLContext* const context = qxGLContext::CreateHeadless(kSize, kSize);
        // A failure here ends SetUp: gtest then skips the test's body but still runs TearDown,
        // with m_device empty.
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        m_device = std::make_unique<qxGLVideo>(context);
        m_device->GetResources().shaders.AddSearchFolder(u"Shaders");
        std::vector<qxTexture*> none;
        ASSERT_TRUE(m_device->Init(nullptr, {kSize, kSize}, none));

        qxTextureDesc desc;
        desc.imageWidth = desc.surfaceWidth = 2;
        desc.imageHeight = desc.surfaceHeight = 2;
        m_texture.reset(m_device->CreateTexture(desc));
        const uint32_t grey[4] = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
        // The 8 is the length of one row in bytes: two texels of four bytes.
        m_texture->Upload({0, 0, 2, 2}, 0, {const_cast<uint32_t*>(grey), 8}, qxFormatA8R8G8B8);

        // The drawing object's block: matrices, light and texture, as the world would set them.
        for (const char16_t* name : {u"World", u"View", u"Proj"})
            m_params.SetMatrix(m_params.AddParam(name, 3, false), &m_identity);
        // The names must be those the sample shaders declare, since constants are looked up by
        // name. Each value is four floats, hence the 16 bytes below.
        const std::pair<const char16_t*, const float*> vectors[] = {{u"LightDir", m_lightDir},
                                                                    {u"LightDiffuse", m_lightDiffuse},
                                                                    {u"LightAmbient", m_lightAmbient},
                                                                    {u"MatEmissive", m_emissive},
                                                                    {u"MatShininess", m_shininess}};
        for (const auto& [name, value] : vectors)
            m_params.SetParam(m_params.AddParam(name, 3, false), value, 16);
        m_params.SetTexture(m_params.AddParam(u"Tex0", 3, false), m_texture.get());

        // The second number of each element is its byte offset in Vertex: 0, 12, 24 and 28.
        m_declaration.reset(m_device->CreateVertexDeclaration(
            {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 4, 0, 10, 0}, {0, 28, 1, 0, 5, 0}}));
        // Six vertices, two separate triangles, which is what DrawQuad locks and draws.
        m_vertices.reset(m_device->CreateVertexBuffer(sizeof(Vertex), 6, false, true));
    }

    void TearDown() override
    {
        // Comes first, while the device pointer is still valid; then the objects the device
        // created are released, and the device goes last.
        ForgetLinkedPrograms(m_device.get());
        m_vertices.reset();
        m_declaration.reset();
        m_texture.reset();
        m_device.reset();
    }

    // Draws a full-target quad facing the viewer, lit head-on, with the vertex colour given.
    uint32_t DrawQuad(qxMaterialShader& shader, uint32_t colour)
    {
        // With identity matrices the position goes to clip space unchanged, so 0.5 lies inside the
        // depth range and in front of the 1.0 the depth buffer is cleared to.
        const float z = 0.5f;
        // Two triangles sharing a diagonal cover the target. The normals equal m_lightDir, so the
        // diffuse factor is exactly 1 and the result can be worked out by hand.
        const Vertex quad[6] = {{-1, -1, z, 0, 0, -1, colour, 0, 1}, {-1, 1, z, 0, 0, -1, colour, 0, 0},
                                {1, 1, z, 0, 0, -1, colour, 1, 0},   {-1, -1, z, 0, 0, -1, colour, 0, 1},
                                {1, 1, z, 0, 0, -1, colour, 1, 0},   {1, -1, z, 0, 0, -1, colour, 1, 1}};
        auto* const bits = static_cast<Vertex*>(m_vertices->Lock({0, 6}, 0));
        std::copy(std::begin(quad), std::end(quad), bits);
        m_vertices->Unlock();
        // Set before each draw; as long as the parent stays the same, the bindings found earlier
        // are kept.
        shader.SetParent(&m_params);
        m_device->BeginScene();
        // The clear colour is none of the colours the tests expect, so a quad that was not drawn
        // cannot pass.
        m_device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
        m_device->SetStreamSource(0, m_vertices.get());
        m_device->SetVertexDeclaration(m_declaration.get());
        m_device->SetShader(&shader, 0, 0);
        m_device->Draw({0, 6}, qxTriangleList);
        m_device->EndScene();
        m_device->Present();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(m_device->ReadFrontBuffer(pixels));
        // Takes the pixel at column 16 of row 16, index 512 + 16 = 528. A failed or short read
        // gives 0, which is near no expected colour because those have full alpha.
        return pixels.size() == kSize * kSize ? pixels[kSize * kSize / 2 + kSize / 2] : 0;
    }

    qxTestFolder m_folder;
    std::unique_ptr<qxGLVideo> m_device;
    std::unique_ptr<qxTexture> m_texture;
    std::unique_ptr<qxVertexDeclaration> m_declaration;
    std::unique_ptr<qxVertexBuffer> m_vertices;
    qxShaderParams m_params;
    qxMatrix m_identity;
    float m_lightDir[4] = {0.0f, 0.0f, -1.0f, 0.0f}; // towards the light: the viewer's side
    // Times the texture's grey, 0x80, this gives 0x80, 0x40 and 0x20, the colour the tests expect
    // for a white quad.
    float m_lightDiffuse[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    // Ambient and emissive are black, so they add nothing to the diffuse result.
    float m_lightAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_emissive[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_shininess[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace

// The HLSL pair, the fixed-function pair and both mixtures must give the same pixel. The vertex
// colour is then left out, and after that set to red, to see where the fixed-function lighting
// takes its diffuse from.
TEST_F(qxMaterialDraw, TexturedLitQuadFromEveryPairing)
{
    qxLogCapture log(1);
    // Grey texture times the light's colour.
    const uint32_t expected = 0xFF804020u;
    for (const char16_t* name : {u"qxMesh.QXS", u"qxMeshFixed.QXS", u"Mixed1.QXS", u"Mixed2.QXS"})
    {
        qxMaterialShader shader(m_device.get(), name);
        EXPECT_TRUE(Near(DrawQuad(shader, 0xFFFFFFFFu), expected)) << ToUtf8(name);
    }
    // Without vertex colours the fixed-function lighting takes the material's diffuse (white here).
    m_device->SetVertexDeclaration(nullptr);
    // The colour element is left out but the offsets stay, so the vertices keep their 36 bytes and
    // those at 24 to 27 are skipped.
    m_declaration.reset(
        m_device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 28, 1, 0, 5, 0}}));
    {
        qxMaterialShader uncoloured(m_device.get(), u"qxMeshFixed.QXS");
        // The vertices carry black here; getting the usual colour shows that it is not read.
        EXPECT_TRUE(Near(DrawQuad(uncoloured, 0xFF000000u), expected));
    }
    // Unbinds the declaration before reset deletes it, so the device is not left with a pointer to
    // a destroyed object.
    m_device->SetVertexDeclaration(nullptr);
    m_declaration.reset(m_device->CreateVertexDeclaration(
        {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}, {0, 24, 4, 0, 10, 0}, {0, 28, 1, 0, 5, 0}}));
    // The fixed-function pipeline takes the vertex colour over the material's diffuse.
    qxMaterialShader fixed(m_device.get(), u"qxMeshFixed.QXS");
    // Red passes the light's full red, so 0x80 remains from the grey; green and blue are
    // multiplied by zero.
    EXPECT_TRUE(Near(DrawQuad(fixed, 0xFFFF0000u), 0xFF800000u));
    // Whatever was logged while drawing counts as a failure, and its text is shown.
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.text;
}

TEST_F(qxMaterialDraw, ConstantsFoundAlongTheChainAreUploadedOnce)
{
    qxMaterialShader shader(m_device.get(), u"qxMesh.QXS");
    // The first draw has nothing cached, so it must upload; the second, with the same values, must
    // not.
    DrawQuad(shader, 0xFFFFFFFFu);
    EXPECT_GT(m_device->GetStats().constantsUploaded, 0);
    qxLogCapture log(2);
    DrawQuad(shader, 0xFFFFFFFFu);
    // Zero after a draw that followed a non-zero count: the figure covers the latest frame and is
    // not a running total.
    EXPECT_EQ(m_device->GetStats().constantsUploaded, 0);
    EXPECT_EQ(log.Count("Constant"), 0);

    // A parameter the chain lacks is reported once per instance and fragment, not per frame.
    qxShaderParams bare;
    // A separate instance with an empty parent, so the lookups cannot succeed and its reports
    // start fresh.
    qxMaterialShader orphan(m_device.get(), u"qxMesh.QXS");
    orphan.SetParent(&bare);
    orphan.BeginPass(0, -2);
    orphan.ApplyFragment(0, 0, -2);
    orphan.ApplyFragment(0, 0, -2);
    // Bindings exist although constants are missing, so a missing parameter does not stop the
    // fragment from being prepared.
    EXPECT_TRUE(orphan.GetInstance().GetBindings(0, 0, 0, 0) != nullptr);
    // Two applies, one line: the second must not repeat the report.
    EXPECT_EQ(log.Count("VertexShader Constant World not found"), 1);
    EXPECT_EQ(log.Count("PixelShader Constant Tex0 not found"), 1);

    // Looked up again at every apply (a texture set later is found) and drawn every frame: said once, then
    // counted, on either technique.
    qxMaterialShader fixedOrphan(m_device.get(), u"qxMeshFixed.QXS");
    fixedOrphan.SetParent(&bare);
    // Drops the lines counted above; orphan has already made its first report, while fixedOrphan
    // has yet to make one.
    log.Clear();
    for (int32_t frame = 0; frame < 2 * qxRepeatCount::kSayEvery; ++frame)
    {
        for (qxMaterialShader* shader : {&orphan, &fixedOrphan})
        {
            shader->BeginPass(0, -2);
            shader->ApplyFragment(0, 0, -2);
        }
    }
    // The bound is for both materials over all the frames; a line per frame would go far past it.
    EXPECT_LE(log.Count("Constant"), 6);
}

// Compares the whole list, so a call that is added, missing or moved fails the test, including the
// states whose fields are left at their defaults.
TEST(qxFragmentStates, SentInOrderWithTheDepthBiasAsItsFloat)
{
    qxShaderFragment fragment;
    // Sent as the float's bit pattern: -2.5 is 0xC0200000, which is the 3223322624 expected below.
    fragment.depthBias = -2.5f;
    fragment.alphaTest = 5;
    fragment.alphaRef = 44;
    fragment.stencilEnable = true;
    fragment.twoSidedStencil = true;
    fragment.alphaBlend = true;
    // Only the second stage differs from its default: 0x102 is 258 and must show up for stage 1
    // alone.
    fragment.textureTransform[1] = 0x102;
    qxRecordingVideoBackend backend;
    ApplyFragmentStates(fragment, backend);
    const std::vector<std::string> expected = {
        "SetRenderState 22 3",           "SetRenderState 195 3223322624", "SetRenderState 175 0",
        "SetRenderState 14 1",           "SetRenderState 23 4",           "SetRenderState 15 1",
        "SetRenderState 25 5",           "SetRenderState 24 44",          "SetRenderState 52 1",
        "SetRenderState 53 1",           "SetRenderState 54 1",           "SetRenderState 55 1",
        "SetRenderState 56 8",           "SetRenderState 185 1",          "SetRenderState 186 1",
        "SetRenderState 187 1",          "SetRenderState 188 1",          "SetRenderState 189 8",
        "SetRenderState 57 255",         "SetRenderState 58 255",         "SetRenderState 59 255",
        "SetRenderState 27 1",           "SetRenderState 19 5",           "SetRenderState 20 6",
        "SetRenderState 206 0",          "SetRenderState 171 1",          "SetTextureStageState 0 24 0",
        "SetTextureStageState 1 24 258", "SetTextureStageState 2 24 0",   "SetTextureStageState 3 24 0"};
    EXPECT_EQ(backend.Calls(), expected);
}

// Six constants go up in one call to UploadProgramConstants, each to a uniform of its own, and the
// recorded words are compared with the expected ones.
TEST(qxProgramConstants, BoolAndIntConstantsReachTheirUniformsAsWords)
{
    // Floats set in the block convert; pointed-at data is read as 32-bit words; bools become 0 or 1.
    struct Case
    {
        const char16_t* name;
        int32_t type;
        float number;        // used when `data` is null
        const int32_t* data; // 16 bytes
        std::vector<int32_t> words;
    };
    // As bools, 5 and -1 both become 1 and the zeros stay 0, which gives 1, 0, 1, 0.
    const int32_t someBits[4] = {5, 0, -1, 0};
    const int32_t vector[4] = {7, -8, 9, 10};
    // 2.75 loses its fraction and becomes 2; -3.0 is not zero, so as a bool it is 1. 1.0e30 does
    // not fit 32 bits, where a plain C++ conversion would be undefined, and must arrive as 0.
    const Case cases[] = {
        {u"BoolFromFloat", 1, -3.0f, nullptr, {1, 0, 0, 0}},      {u"BoolFromZero", 1, 0.0f, nullptr, {0, 0, 0, 0}},
        {u"BoolFromWords", 1, 0.0f, someBits, {1, 0, 1, 0}},      {u"IntFromFloat", 2, 2.75f, nullptr, {2, 0, 0, 0}},
        {u"IntFromHugeFloat", 2, 1.0e30f, nullptr, {0, 0, 0, 0}}, {u"IntFromWords", 2, 0.0f, vector, {7, -8, 9, 10}}};
    qxShaderParams params;
    std::vector<qxProgramConstant> constants;
    for (const Case& c : cases)
    {
        const int32_t id = params.AddParam(c.name, 3, false);
        if (c.data != nullptr)
            params.SetParam(id, c.data, 16);
        else
            params.SetFloat(id, c.number);
        // The number is the vector's size before the new entry, so the uniforms run from qx_k_0 to
        // qx_k_5 in the order of the cases.
        constants.push_back({id, 0, 1, c.type, "qx_k_" + std::to_string(constants.size())});
    }
    qxRecordingVideoBackend backend;
    qxBindingCache cache;
    UploadProgramConstants(constants, &params, cache, &backend, false);
    // One call per constant: neighbours are not joined, because each goes to another uniform.
    ASSERT_EQ(backend.Calls().size(), std::size(cases));
    EXPECT_EQ(backend.Calls()[0], "SetIntegerConstants qx_k_0 0 1");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(backend.IntegerConstants("qx_k_" + std::to_string(i)), cases[i].words) << i;
}

// One material instance is drawn at two detail levels. Changing the level on the device must make
// it choose again without being reloaded, and both techniques give the same pixel, so only the
// technique's number tells them apart.
TEST_F(qxMaterialDraw, DetailLevelOfTheDeviceChoosesTechniquesAgain)
{
    qxMaterialShader shader(m_device.get(), u"qxMesh.QXS");
    m_device->SetDetailLevel(3);
    EXPECT_TRUE(Near(DrawQuad(shader, 0xFFFFFFFFu), 0xFF804020u));
    EXPECT_EQ(shader.GetInstance().GetTechnique(0), 0);
    m_device->SetDetailLevel(2);
    EXPECT_TRUE(Near(DrawQuad(shader, 0xFFFFFFFFu), 0xFF804020u));
    EXPECT_EQ(shader.GetInstance().GetTechnique(0), 1); // the fixed-function technique
    m_device->SetDetailLevel(0);
}

// Uses the material as the rest of the engine does, through qxShader, and then looks beneath that
// interface at what a change of parent does to the cached bindings.
TEST_F(qxMaterialDraw, LoadedThroughTheDeviceAndAskedThroughTheInterface)
{
    m_device->SetShaderLoader(qxMaterialShader::Load);
    const std::unique_ptr<qxShader> shader(m_device->LoadShader(u"qxMesh.QXS"));
    // The loader is needed only during LoadShader; the shader already loaded goes on working after
    // it is removed.
    m_device->SetShaderLoader(nullptr);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetPassMask(0), 2u) << "the scene's models draw in the game's first pass";
    EXPECT_TRUE(shader->SelectStyle(u"Normal"));
    // Style names are compared with their case.
    EXPECT_FALSE(shader->SelectStyle(u"normal"));
    const std::unique_ptr<qxShader> clone(shader->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), shader->GetName());

    // The same parent keeps the binding caches; another empties them.
    auto& material = static_cast<qxMaterialShader&>(*shader);
    material.SetParent(&m_params);
    ASSERT_TRUE(material.BeginPass(0, -2));
    ASSERT_TRUE(material.ApplyFragment(0, 0, -2));
    // This pointer is kept across the SetParent calls below, so they must reset the entries in
    // place and not replace them.
    const qxFragmentBindings* const bindings = material.GetInstance().GetBindings(0, 0, 0, 0);
    ASSERT_FALSE(bindings->vertex.empty());
    // 2 is the state after the lookup has run; the 0 at the end is the state of an emptied entry.
    EXPECT_EQ(bindings->vertex[0].state, 2);
    material.SetParent(&m_params);
    EXPECT_EQ(bindings->vertex[0].state, 2);
    qxShaderParams other;
    // An empty block at another address is enough: the caches go by which parent is set, and
    // entries found in m_params must not be used for this one.
    material.SetParent(&other);
    EXPECT_EQ(bindings->vertex[0].state, 0);
}

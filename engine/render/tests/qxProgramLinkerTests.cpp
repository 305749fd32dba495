// Program pairs: translated HLSL and generated fixed-function sides in every combination compile and link
// as GLSL 3.30; varyings match by semantic, missing ones are supplied, and fixed-function fog reaches an
// HLSL pixel side.
#include "render/qxFixedFunctionGLSL.h"
#include "render/qxLightingProgram.h"
#include "render/qxProgramLinker.h"
#include "render/qxTextureStageProgram.h"

#include "render/tests/qxGlslCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Writes POSITION, TEXCOORD0 and COLOR0 and no other semantic, and its coordinate pair has just
// two components. The link tests depend on both: the linker has to supply a varying the pixel side
// reads and this side lacks, and has to widen the pair to a vec4.
const char* const kVertex = R"(
float4x4 World; float4x4 View; float4x4 Proj;
struct VOut { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float4 Col : COLOR0; };
VOut main(float3 pos : POSITION, float2 uv : TEXCOORD0, float4 col : COLOR0)
{
    VOut o;
    o.Pos = mul(mul(mul(float4(pos, 1), World), View), Proj);
    o.Tex = uv;
    o.Col = col;
    return o;
}
)";

// Reads a coordinate set the vertex side above never writes.
const char* const kPixel = R"(
sampler2D Tex0; sampler2D DirtTex;
float4 main(float2 t : TEXCOORD0, float4 c : COLOR0, float3 dirt : TEXCOORD1) : COLOR
{
    return tex2D(Tex0, t) * c * tex2D(DirtTex, dirt.xy);
}
)";

// EXPECT_NE records a failure but does not return, so a null shader can reach the caller. The
// tests assert both sides before they dereference them.
std::shared_ptr<const qxTranslatedShader> Translate(qxShaderStage stage, const char* source)
{
    std::string error;
    auto shader = qxHLSLTranslator::TranslateUncached(stage, source, {}, nullptr, error);
    EXPECT_NE(shader, nullptr) << error;
    return shader;
}

// Serves both fixed-function program types, which share the same Parse signature. The length is
// passed in bytes, and the text has to live only for the duration of the call.
template <typename Program> void ParseInto(Program& program, const std::string& text)
{
    program.Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), u"Test.QXLS");
}

// The fog flag adds or omits the Fogging element and changes nothing else, so one description
// yields both a fogged and an unfogged vertex side. The second stage takes its coordinates from a
// camera-space reflection, which is what puts a reflect call into the generated GLSL.
qxTranslatedShader FixedVertex(bool fog)
{
    qxLightingProgram lighting;
    ParseInto(lighting,
              std::string("<Root Lighting='1'><Stage TexCoordSource='0'/><Stage TexCoordSource='1.CamSpaceReflection'"
                          " TexTransform='DirtMapMatrix'/><Specular/>") +
                  (fog ? "<Fogging/>" : "") +
                  "<Light Type='Directional' Ambient='LightAmbient' Diffuse='LightDiffuse' Direction='LightDir'/>"
                  "<Light Type='Positional'/></Root>");
    // Only the second entry is set, matching the second stage, the one that names a TexTransform.
    const int32_t transforms[4] = {0, 0x103, 0, 0};
    return GenerateFixedVertexShader(lighting, transforms);
}

// The fourth of the five stages is disabled, so the fifth must leave no trace although it names a
// texture. Its sampler would be s4, and the link test checks that this name is absent.
qxTranslatedShader FixedPixel()
{
    qxTextureStageProgram stages;
    ParseInto(stages, "<Root><Stage Texture='Tex0' ColorOp='Modulate2x' ResultArg='Temp'/>"
                      "<Stage Texture='ReflectionTex' ColorOp='Lerp' ColorArg0='Texture.Alpha' ColorArg1='Temp'"
                      " ColorArg2='Current' AlphaOp='Mad' AlphaArg0='Specular.Complement'/>"
                      "<Stage ColorOp='DotProduct3' ColorArg1='TFactor'/><Stage ColorOp='Disable'/>"
                      "<Stage Texture='Never' ColorOp='Add'/></Root>");
    // Bit 1 is the one bit set, and the link test expects s1 to be declared as a cube sampler.
    return GenerateFixedPixelShader(stages, 0x2);
}

// The sources are stored before they are checked, so a caller can still search their text when the
// pair does not compile or link. Each call overwrites the result of the one before.
void ExpectLinks(const qxTranslatedShader& vertex, const qxTranslatedShader& pixel, qxLinkedSources& sources)
{
    sources = LinkProgramSources(vertex, pixel);
    std::string log;
    EXPECT_TRUE(CheckGlslPair(sources.vertex, sources.pixel, log)) << log;
}

} // namespace

TEST(qxProgramLinker, HlslPairSuppliesWhatTheVertexSideNeverWrites)
{
    const auto vertex = Translate(qxShaderStage::Vertex, kVertex);
    const auto pixel = Translate(qxShaderStage::Pixel, kPixel);
    ASSERT_TRUE(vertex && pixel);
    qxLinkedSources sources;
    ExpectLinks(*vertex, *pixel, sources);
    // TEXCOORD1 is read by the pixel side alone, so the vertex side must write a constant for it.
    // TEXCOORD0 exists but has two components, and is padded with the same 0 and 1 in z and w.
    EXPECT_NE(sources.vertex.find("qx_v_TEXCOORD1 = vec4(0.0, 0.0, 0.0, 1.0);"), std::string::npos) << sources.vertex;
    EXPECT_NE(sources.vertex.find("qx_v_TEXCOORD0 = vec4(v_TEXCOORD0, 0.0, 1.0);"), std::string::npos);
    EXPECT_NE(sources.pixel.find("v_COLOR0 = clamp(qx_v_COLOR0, 0.0, 1.0);"), std::string::npos) << sources.pixel;
    EXPECT_NE(sources.pixel.find("qx_AlphaTest(qx_Color0.a);"), std::string::npos);
    // Neither side of this pair deals with fog, so the pixel side must not declare or read a fog
    // varying.
    EXPECT_EQ(sources.pixel.find("qx_v_FOG0"), std::string::npos);
}

TEST(qxProgramLinker, MixedAndFixedPairsLink)
{
    const auto vertex = Translate(qxShaderStage::Vertex, kVertex);
    const auto pixel = Translate(qxShaderStage::Pixel, kPixel);
    ASSERT_TRUE(vertex && pixel);
    qxLinkedSources sources;
    // Fixed-function fog reaches a translated pixel side.
    ExpectLinks(FixedVertex(true), *pixel, sources);
    EXPECT_NE(sources.pixel.find("mix(qx_v_FOGCOLOR0.rgb, qx_Color0.rgb, qx_v_FOG0.x)"), std::string::npos);
    // Replaces the fogged sources, so the fog check has to stand before this call. The checks
    // further down see just the last pair, the unfogged vertex side with the fixed pixel side.
    ExpectLinks(*vertex, FixedPixel(), sources);
    ExpectLinks(FixedVertex(false), FixedPixel(), sources);
    // The cascade stops at the first disabled stage, and the cube stage samples a cube.
    EXPECT_NE(sources.pixel.find("uniform samplerCube s1;"), std::string::npos) << sources.pixel;
    EXPECT_EQ(sources.pixel.find("s4"), std::string::npos);
    EXPECT_NE(sources.vertex.find("reflect("), std::string::npos);
}

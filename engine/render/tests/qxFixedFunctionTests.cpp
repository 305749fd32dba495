// Fixed-function descriptions: the prefix grammar in both directions, the keyword tables, coordinate
// sources, and the validity of texture-stage cascades against the card's limits.
#include "render/qxLightingProgram.h"
#include "render/qxShaderKeywords.h"
#include "render/qxTextureStageProgram.h"

#include "base/tests/qxLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Feeds small XML texts to the lighting and texture-stage programs and checks the fields that come
// out. ParseInto is the one road into both program types: it hands over the text as bytes with an
// explicit length, under a file name that the error test later looks for in the log. The keyword
// parsers are also called directly through a table, apart from any document. The validity test
// edits the parsed stages by hand between its checks, so its steps depend on their order.
template <typename Program> void ParseInto(Program& program, const std::string& text)
{
    program.Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), u"Test.QXLS");
}

} // namespace

TEST(qxFixedFunction, LightingGrammar)
{
    qxLightingProgram program;
    ParseInto(program, R"(<Root Lighting="1">
      <Stages TexCoordSource="1.CamSpaceReflection" TexTransform="DirtMapMatrix"/>
      <Stage Tex="2"/>
      <Stage/>
      <Fogging/>
      <Light Type="Directional" Amb="LightAmbient" Diffuse="LightDiffuse" Direction="LightDir"/>
      <Light Type="Spot" S="LightSpecular"/>
      <Light Type="Sun"/>
    </Root>)");
    EXPECT_TRUE(program.lighting);
    EXPECT_TRUE(program.fog);
    EXPECT_FALSE(program.specular);
    // The element name <Stages> counts like <Stage>, so a name that runs on past the keyword still
    // matches, as <Fogging> does for fog.
    ASSERT_EQ(program.stages.size(), 3u);
    // The low half is the coordinate set, 1, and the high half the source, 3 for
    // CamSpaceReflection.
    EXPECT_EQ(program.stages[0].texCoordSource, 0x30001);
    EXPECT_EQ(program.stages[0].transform, qxString(u"DirtMapMatrix"));
    // One attribute that begins both names sets both.
    EXPECT_EQ(program.stages[1].texCoordSource, 2);
    EXPECT_EQ(program.stages[1].transform, qxString(u"2"));
    EXPECT_EQ(program.stages[2].texCoordSource, 2); // its own stage number
    ASSERT_EQ(program.lights.size(), 3u);
    EXPECT_EQ(program.lights[0].type, 3);
    EXPECT_EQ(program.lights[0].ambient, qxString(u"LightAmbient"));
    EXPECT_EQ(program.lights[0].direction, qxString(u"LightDir"));
    EXPECT_TRUE(program.lights[0].specular.IsEmpty());
    EXPECT_EQ(program.lights[1].type, 2);
    // The attribute was written as S alone: a name cut short matches the full one.
    EXPECT_EQ(program.lights[1].specular, qxString(u"LightSpecular"));
    EXPECT_TRUE(program.lights[1].direction.IsEmpty());
    // An unknown type does not drop the light; it stays in the list without a type.
    EXPECT_EQ(program.lights[2].type, qxNoKeyword);
}

TEST(qxFixedFunction, TextureStageKeywords)
{
    struct Case
    {
        const char* value;
        int32_t (*parse)(const qxString&);
        int32_t expected;
    };
    // Case is ignored, and text after a keyword is too, but Mod is too short for any operation.
    // AddSigned2x must give 9 and not the 7 of Add, so a longer keyword has to win over one that
    // begins it. In arguments the modifiers add up: TFactor is 3, Alpha 0x20 and Complement 0x10,
    // together 0x33.
    const Case cases[] = {
        {"Modulate2xFoo", ParseTextureOpKeyword, 5},
        {"Mod", ParseTextureOpKeyword, qxNoKeyword},
        {"modulate", ParseTextureOpKeyword, 4},
        {"AddSigned2x", ParseTextureOpKeyword, 9},
        {"AddSmooth", ParseTextureOpKeyword, 11},
        {"Add", ParseTextureOpKeyword, 7},
        {"DotProduct3", ParseTextureOpKeyword, 24},
        {"Lerp", ParseTextureOpKeyword, 26},
        {"Texture.Alpha", ParseTextureArgKeyword, 0x22},
        {"diffuse.complement", ParseTextureArgKeyword, 0x10},
        {"TFactor.Alpha.Complement", ParseTextureArgKeyword, 0x33},
        {"Tex", ParseTextureArgKeyword, qxNoKeyword},
        {"Positional", ParseLightTypeKeyword, 1},
        {"3.SphereMap", ParseTexCoordSource, 0x40003},
        {"0.camspacenormal", ParseTexCoordSource, 0x10000},
        {"1.CamSpacePosition", ParseTexCoordSource, 0x20001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(qxString(c.value)), c.expected) << c.value;

    qxTextureStageProgram program;
    ParseInto(program, R"(<Root><Stage Texture="Tex0" ColorOp="SelectArg1" Alpha="Disable" ColorArg1="Diffuse"
      ResultArg="Temp"/><Other/><Stage/></Root>)");
    // <Other/> between the two stages is passed over.
    ASSERT_EQ(program.stages.size(), 2u);
    EXPECT_EQ(program.stages[0].texture, qxString(u"Tex0"));
    EXPECT_EQ(program.stages[0].colorOp, 2);
    EXPECT_EQ(program.stages[0].alphaOp, 1); // "Alpha" begins AlphaOp, tried before the arguments
    EXPECT_EQ(program.stages[0].colorArg1, 0);
    EXPECT_EQ(program.stages[0].resultArg, 5);
    const qxTextureStage defaults;
    EXPECT_EQ(program.stages[1].colorOp, defaults.colorOp);
    EXPECT_EQ(program.stages[1].colorArg1, 2);
    EXPECT_EQ(program.stages[1].alphaArg2, 0);
}

TEST(qxFixedFunction, ValidityAgainstTheCardLimits)
{
    qxTextureStageProgram program;
    ParseInto(program, R"(<Root><Stage Texture="A"/><Stage Texture="B"/><Stage Texture="C"/></Root>)");
    // Three textures against a limit of two; the first argument limits the stages.
    EXPECT_FALSE(program.IsValid(4, 2));
    EXPECT_TRUE(program.IsValid(4, 3));
    EXPECT_FALSE(program.IsValid(3, 8)); // no room for the stage that ends the cascade
    program.stages[2].texture = qxString();
    EXPECT_TRUE(program.IsValid(4, 2));
    program.stages.clear();
    EXPECT_TRUE(program.IsValid(4, 2));
}

TEST(qxFixedFunction, ErrorsKeepWhatWasRead)
{
    qxLogCapture log(1);
    qxTextureStageProgram program;
    ParseInto(program, "<Root><Stage Texture='Tex0'/><Stage");
    // The unclosed second stage is not added, while the complete one before it stays.
    EXPECT_EQ(program.stages.size(), 1u);
    EXPECT_EQ(log.Count("Test.QXLS contains errors"), 1);
}

// Material files: the flat attachment rules, fragment attributes and keyword tables, style ids, the
// program references a definition holds, and what survives malformed input.
#include "render/qxShaderDefinition.h"

#include "base/qxHash.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "render/qxShaderKeywords.h"
#include "render/tests/qxFakePrograms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Definitions parsed without a cache of their own compile with the built-in factory.
qxProgramCache g_builtInPrograms;

// The definition takes its programs from the cache it is handed and gives them back when it is
// destroyed, so a caller passing its own cache must keep it alive longer than the returned
// pointer. The size is passed along with the bytes, so the text needs no terminator.
std::unique_ptr<qxShaderDefinition> ParseText(const std::string& text, qxProgramCache& programs = g_builtInPrograms)
{
    auto definition = std::make_unique<qxShaderDefinition>(programs, nullptr, u"Test.QXS");
    definition->Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    return definition;
}

// The reference points into the definition held by the static below, and the next call replaces
// that definition. Read what you need before calling again; keeping two results side by side would
// leave the first dangling.
const qxShaderFragment& FragmentOf(const std::string& attributes)
{
    static std::unique_ptr<qxShaderDefinition> keep;
    // The attributes are pasted inside the tag, which is why the cases quote their values with
    // single quotes. With one element per level, at(0) throws if the parser drops any of them.
    keep = ParseText("<Root><Style><Technique><Pass><Fragment " + attributes + "/></Pass></Technique></Style></Root>");
    return keep->styles.at(0).techniques.at(0).passes.at(0).fragments.at(0);
}

} // namespace

// An element joins the most recently opened element of its parent kind, wherever the closing tags
// stand. Pass 6 sits directly under the root, yet it lands behind pass 3 in the technique with
// detail id 2.
TEST(qxShaderDefinition, FlatAttachmentFollowsDocumentOrder)
{
    const auto definition = ParseText(R"(<Root>
      <Technique DetailID="9"/>
      <Style Name="Normal">
        <Technique DetailID="2"><Pass Index="3"/></Technique>
      </Style>
      <Pass Index="6"/>
      <Style Name="GenShadow"><Technique/></Style>
      <Style Name="Normal"/>
    </Root>)");
    ASSERT_EQ(definition->styles.size(), 3u);
    const qxShaderStyle& normal = definition->styles[0];
    ASSERT_EQ(normal.techniques.size(), 1u); // the technique before any style is ignored
    EXPECT_EQ(normal.techniques[0].detailId, 2);
    ASSERT_EQ(normal.techniques[0].passes.size(), 2u); // the pass after </Style> still attaches
    EXPECT_EQ(normal.techniques[0].passes[1].index, 6);
    // A technique without a DetailID attribute reads as -1.
    EXPECT_EQ(definition->styles[1].techniques[0].detailId, -1);
    // The id comes from the name alone, so a repeated name gives a second style with the same id
    // instead of merging into the first.
    EXPECT_EQ(definition->styles[2].id, normal.id);

    // UTF-16LE bytes of the name, hashed from 0.
    const uint8_t bytes[] = {'G', 0, 'e', 0, 'n', 0, 'S', 0, 'h', 0, 'a', 0, 'd', 0, 'o', 0, 'w', 0};
    // The array holds nine characters at two bytes each, 18 in all, with no terminator; hashing a
    // trailing zero as well would be a different input.
    EXPECT_EQ(definition->styles[1].id, HashBytes(0u, bytes, sizeof(bytes)));
    EXPECT_EQ(ShaderStyleId(u""), 0u);
}

TEST(qxShaderDefinition, FragmentAttributes)
{
    struct Case
    {
        std::string attributes;
        // Captureless lambdas convert to this plain function pointer. Widening each field to
        // int32_t lets flags, bytes and enumerated states share one table.
        int32_t (*read)(const qxShaderFragment&);
        int32_t expected;
    };
    // Keywords match in any letter case, and an unknown one gives qxNoKeyword. Byte fields keep
    // the low eight bits: 300 - 256 = 44, and -1 becomes 255. The mere presence of TSSProject adds
    // 0x100, even with the value 0 or x, and in either order with TSSTransform: 0x100 + 2 = 0x102.
    // TSSTransform4 must leave slot 0 untouched. The last row packs two defaults into one number,
    // 2 * 10 + 1 = 21.
    const Case cases[] = {
        {"SrcBlend='invsrcalpha'", [](const qxShaderFragment& f) { return f.srcBlend; }, 6},
        {"DestBlend='BOTHINVSRCALPHA'", [](const qxShaderFragment& f) { return f.destBlend; }, 13},
        {"SrcBlend='Transparent'", [](const qxShaderFragment& f) { return f.srcBlend; }, qxNoKeyword},
        {"ZTest='greaterequal'", [](const qxShaderFragment& f) { return f.depthTest; }, 7},
        {"StencilPass2='Set'", [](const qxShaderFragment& f) { return f.backStencilPass; }, 3},
        {"StencilZFail='IncrSat'", [](const qxShaderFragment& f) { return f.stencilDepthFail; }, 4},
        {"Culling='cw'", [](const qxShaderFragment& f) { return f.culling; }, 2},
        {"Culling='Both'", [](const qxShaderFragment& f) { return f.culling; }, 3},
        {"Culling='None'", [](const qxShaderFragment& f) { return f.culling; }, 1},
        {"RefAlpha='300'", [](const qxShaderFragment& f) { return int32_t{f.alphaRef}; }, 44},
        {"StencilWriteMask='-1'", [](const qxShaderFragment& f) { return int32_t{f.stencilWriteMask}; }, 255},
        {"ZWrite='0'", [](const qxShaderFragment& f) { return int32_t{f.depthWrite}; }, 0},
        {"SeperateAlphaBlend='1'", [](const qxShaderFragment& f) { return int32_t{f.separateAlphaBlend}; }, 1},
        {"TSSTransform1='2' TSSProject1='0'", [](const qxShaderFragment& f) { return f.textureTransform[1]; }, 0x102},
        {"TSSProject3='x' TSSTransform3='3'", [](const qxShaderFragment& f) { return f.textureTransform[3]; }, 0x103},
        {"TSSTransform4='2'", [](const qxShaderFragment& f) { return f.textureTransform[0]; }, 0},
        {"ZBias=' -2.5'", [](const qxShaderFragment& f) { return static_cast<int32_t>(f.depthBias * 10); }, -25},
        {"", [](const qxShaderFragment& f) { return f.srcBlendAlpha * 10 + f.destBlendAlpha; }, 21},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read(FragmentOf(c.attributes)), c.expected) << c.attributes;

    // Unmappable values make the fragment's states unusable, and only where they are used.
    EXPECT_TRUE(FragmentOf("").HasMappableStates());
    EXPECT_FALSE(FragmentOf("AlphaBlend='1' SrcBlend='Nothing'").HasMappableStates());
    EXPECT_TRUE(FragmentOf("SrcBlend='Nothing'").HasMappableStates());
}

// Each fragment compiles with the defines its own technique has read up to that point. The first
// pass gets FOG, the second FOG and SKIN, and the second technique starts again with FOG alone.
TEST(qxShaderDefinition, ProgramsCompileWithTheDefinesReadSoFarAndGoBackWithTheDefinition)
{
    qxTestFolder folder;
    folder.Write("Lit.vsh", std::string("float4 main() : POSITION { return 0; }"));
    folder.Write("Lit.psh", std::string("float4 main() : COLOR { return 1; }"));
    MountGameFolder();
    qxFakeProgramFactory factory;
    // The cache calls the factory during parsing, so the factory is declared first and, as locals
    // go in reverse order, outlives it.
    qxProgramCache programs(&factory);
    qxLogCapture log(0);
    {
        const auto definition = ParseText(R"(<Root><Style><Technique>
          <Define FOG="1"/>
          <Pass><Fragment VShader="Lit.vsh" PShader="Lit.psh"/></Pass>
          <Define SKIN="2" LINE="a&#10;#define X"/>
          <Pass Index="1"><Fragment VShader="Lit.vsh" PShader="Missing.psh"/></Pass>
        </Technique><Technique><Define FOG="1"/>
          <Pass><Fragment VShader="Lit.vsh" PShader="Lit.psh"/></Pass>
        </Technique></Style></Root>)",
                                          programs);
        const auto& techniques = definition->styles.at(0).techniques;
        const qxShaderFragment& first = techniques[0].passes[0].fragments.at(0);
        const qxShaderFragment& second = techniques[0].passes[1].fragments.at(0);
        ASSERT_NE(first.vertexProgram, nullptr);
        ASSERT_EQ(first.vertexProgram->defines.size(), 1u);
        ASSERT_NE(second.vertexProgram, nullptr);
        ASSERT_EQ(second.vertexProgram->defines.size(), 2u); // the macro with a line break is refused
        EXPECT_EQ(second.vertexProgram->defines[1].name, qxString(u"SKIN"));
        // A missing pixel shader leaves only its own pointer null; the vertex program of the same
        // fragment is still there.
        EXPECT_EQ(second.pixelProgram, nullptr);
        EXPECT_EQ(log.Count("ShaderFactory: Shader ^1Missing.psh^7 not found while compiling Test.QXS!"), 1);
        // Equal define lists share one program.
        EXPECT_EQ(techniques[1].passes[0].fragments.at(0).vertexProgram, first.vertexProgram);
        // One reference for each of the two fragments that use Lit.vsh with FOG alone.
        EXPECT_EQ(first.vertexProgram->references, 2);
        // Lit.vsh counts twice because its two define lists differ. Lit.psh is only ever built
        // with FOG, and the missing file adds no entry.
        EXPECT_EQ(programs.GetVertexProgramCount(), 2);
        EXPECT_EQ(programs.GetPixelProgramCount(), 1);
    }
    // Leaving the block destroyed the definition, which alone must empty the cache; nothing here
    // asks it to purge.
    EXPECT_EQ(programs.GetVertexProgramCount(), 0);
    EXPECT_EQ(programs.GetPixelProgramCount(), 0);
}

TEST(qxShaderDefinition, MalformedDocumentsKeepWhatWasRead)
{
    qxLogCapture log(1);
    const auto broken = ParseText("<Root><Style Name='A'><Technique DetailID='3'/><Style Name='B'><<<");
    // Style B's start tag was complete before the stray brackets, so it is kept although it never
    // closes.
    ASSERT_EQ(broken->styles.size(), 2u);
    EXPECT_EQ(broken->styles[0].techniques.size(), 1u);
    EXPECT_EQ(log.Count("D3D9Video: Test.QXS contains errors"), 1);
    EXPECT_TRUE(ParseText("")->styles.empty());

    // Documents from the Windows era declare their code page.
    const auto legacy = ParseText("<?xml version='1.0' encoding='windows-1252'?><R><Style Name='Caf\xe9\x80'/></R>");
    ASSERT_EQ(legacy->styles.size(), 1u);
    // Byte 0x80 is the telling one: windows-1252 maps it to the euro sign U+20AC, while Latin-1
    // would give U+0080. Byte 0xE9 is U+00E9 in both.
    EXPECT_EQ(legacy->styles[0].name, qxString(u"Caf\u00e9\u20ac"));
}

TEST(qxShaderDefinition, LoadReadsThroughTheFileSystem)
{
    qxTestFolder folder;
    folder.Write("Shaders/Plain.QXS", std::string("<Root><Style Name='Normal'><Technique/></Style></Root>"));
    MountGameFolder();
    qxLogCapture log(3);
    // The file was written with a forward slash and is asked for with a backslash, so the lookup
    // has to treat both as separators.
    const auto definition = qxShaderDefinition::Load(g_builtInPrograms, nullptr, u"Shaders\\Plain.QXS");
    ASSERT_EQ(definition->styles.size(), 1u);
    EXPECT_EQ(log.Count("D3D9Video: Loading Shaders\\Plain.QXS"), 6);
    EXPECT_EQ(log.Count("D3D9Video: Shaders\\Plain.QXS created"), 1);
}

// HLSL programs from files: the compile target a file settles on, includes through the shader factory,
// the program kinds the cache builds from material files, and failures that are logged and skipped.
#include "render/qxShaderCompiler.h"

#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "render/qxDefaultProgramFactory.h"
#include "render/qxHLSLPixelProgram.h"
#include "render/qxHLSLVertexProgram.h"
#include "render/qxLightingProgram.h"
#include "render/qxProgramCache.h"
#include "render/qxShaderDefinition.h"
#include "render/qxShaderHelperProcess.h"
#include "render/qxShaderTranslator.h"
#include "render/qxTextureStageProgram.h"

#include "core/ResourceFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The lower of two targets wins: the one the file defines and the one requested. A ps_2_0 file
// asked for as ps_1_4 gives ps_1_4, and a ps_1_1 file asked for as ps_2_0 gives ps_1_1. A
// definition that is absent, cut short or not a target leaves the request as it is.
TEST(qxShaderCompiler, TargetSettling)
{
    struct Case
    {
        const char* source;
        const char16_t* requested;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"#define COMPILE_TARGET ps_2_0\n", u"ps_1_4", u"ps_1_4"},
        {"#define COMPILE_TARGET ps_1_1\n", u"ps_2_0", u"ps_1_1"},
        {"float4 main() : COLOR { return 0; }", u"ps_2_0", u"ps_2_0"},
        {"#define COMPILE_TARGET ps_", u"ps_2_0", u"ps_2_0"}, // ends before a whole target
        {"#define COMPILE_TARGET banana", u"ps_1_4", u"ps_1_4"},
        {"#define COMPILE_TARGET ps_1_3", u"ps_2_0", u"ps_1_3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qxShaderCompiler::SettleTarget(c.source, c.requested), qxString(c.expected)) << c.source;
    // The tens become the major version and the units the minor one, so 14 gives ps_1_4. Values
    // above the top target are brought down, as 30 to ps_2_0, but there is no lower bound: 0 gives
    // ps_0_0.
    EXPECT_EQ(qxShaderCompiler::PixelTargetFor(30), qxString(u"ps_2_0"));
    EXPECT_EQ(qxShaderCompiler::PixelTargetFor(14), qxString(u"ps_1_4"));
    EXPECT_EQ(qxShaderCompiler::PixelTargetFor(0), qxString(u"ps_0_0"));
}

// Gives each test a small shader folder and its own program cache. Tests parse a material text,
// which makes the cache build the programs it names, and then look at the fragments and the log.
class qxProgramFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_folder.Write("Shaders/Lit.vsh",
                       std::string("#define COMPILE_TARGET vs_2_0\nfloat4x4 World;\n"
                                   "float4 main(float4 p : POSITION) : POSITION { return mul(p, World); }"));
        // Does not compile by itself: SCALE has to come from a Define in the material. Gone.inc is
        // never written to the folder, so each compile of this file also meets a missing include.
        m_folder.Write("Shaders/Lit.psh", std::string("#include \"Colour.inc\"\n#include \"Gone.inc\"\n"
                                                      "float4 main() : COLOR { return Colour * SCALE; }"));
        m_folder.Write("Shaders/Colour.inc", std::string("float4 Colour;\n"));
        // The undeclared name is what the test of broken programs looks for in the compiler's
        // message.
        m_folder.Write("Shaders/Broken.psh", std::string("float4 main() : COLOR { return missing; }"));
        m_folder.Write("Shaders/Lit.QXLS", std::string("<Root Lighting='1'><Light Type='Directional'/></Root>"));
        m_folder.Write("Shaders/Stages.QXLS", std::string("<Root><Stage Texture='Tex0'/></Root>"));
        m_folder.Write("Shaders/TooMany.QXLS", std::string("<Root><Stage/><Stage/><Stage/><Stage/><Stage/><Stage/>"
                                                           "<Stage/><Stage Texture='Tex0'/></Root>"));
        MountGameFolder();
        m_programs.GetShaderFolders().AddSearchFolder(u"Shaders");
        // Done again in TearDown, so that a failure remembered from one test cannot silence the
        // log line another test counts.
        m_programs.ForgetFailures();
    }
    void TearDown() override { m_programs.ForgetFailures(); }

    // The definition keeps using the fixture's cache, which outlives it because tests hold the
    // definition in a local variable.
    std::unique_ptr<qxShaderDefinition> Parse(const std::string& text)
    {
        auto definition = std::make_unique<qxShaderDefinition>(m_programs, nullptr, u"Test.QXS");
        definition->Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
        return definition;
    }

    qxTestFolder m_folder;
    qxProgramCache m_programs;
};

// The first and third techniques define SCALE as 2 and must share one pixel program, while the
// second defines 3 and needs its own. Three uses of one file therefore leave two programs in the
// cache.
TEST_F(qxProgramFiles, HlslProgramsKeyedByDefinesWithIncludesThroughTheFactory)
{
    qxLogCapture log(1);
    const auto definition = Parse(R"(<R><Style>
      <Technique><Define SCALE="2"/><Pass><Fragment VShader="Lit.vsh" PShader="Lit.psh"/></Pass></Technique>
      <Technique><Define SCALE="3"/><Pass><Fragment VShader="Lit.vsh" PShader="Lit.psh"/></Pass></Technique>
      <Technique><Define SCALE="2"/><Pass><Fragment VShader="Lit.vsh" PShader="Lit.psh"/></Pass></Technique>
    </Style></R>)");
    const auto& techniques = definition->styles.at(0).techniques;
    // Returns a copy of the fragment. The comparisons still work because they look at the program
    // pointers, which the copy shares.
    const auto fragment = [&](size_t t) { return techniques.at(t).passes.at(0).fragments.at(0); };
    ASSERT_NE(fragment(0).pixelProgram, nullptr);
    EXPECT_NE(fragment(0).pixelProgram, fragment(1).pixelProgram);
    EXPECT_EQ(fragment(0).pixelProgram, fragment(2).pixelProgram);
    EXPECT_EQ(m_programs.GetPixelProgramCount(), 2);
    // One line per compile and not per use: the third technique is served from the cache. A
    // missing include is reported but does not stop the program from being built, as the checks
    // above show.
    EXPECT_EQ(log.Count("qxShaderCompiler: Gone.inc is not found while compiling SHADERS\\LIT.PSH"), 2);

    const auto* const vertex = dynamic_cast<const qxHLSLVertexProgram*>(fragment(0).vertexProgram);
    ASSERT_NE(vertex, nullptr);
    // The file defines vs_2_0 and still ends up at vs_1_1, since a definition can lower the target
    // but not raise it.
    EXPECT_EQ(vertex->GetTarget(), qxString(u"vs_1_1"));
    ASSERT_EQ(vertex->GetShader().constants.size(), 1u);
    EXPECT_EQ(vertex->GetShader().constants[0].name, "World");
    const auto* const pixel = dynamic_cast<const qxHLSLPixelProgram*>(fragment(0).pixelProgram);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->GetTarget(), qxString(u"ps_2_0"));
}

// The same broken file is used twice in one pass. The second use must find the remembered failure
// instead of compiling again, so the error and the compiler's text appear once each. The vertex
// program beside it is unaffected.
TEST_F(qxProgramFiles, BrokenProgramsAreLoggedOnceAndSkipped)
{
    qxLogCapture log(1);
    const auto definition = Parse(R"(<R><Style><Technique><Pass>
      <Fragment VShader="Lit.vsh" PShader="Broken.psh"/><Fragment VShader="Lit.vsh" PShader="Broken.psh"/>
    </Pass></Technique></Style></R>)");
    const auto& fragments = definition->styles.at(0).techniques.at(0).passes.at(0).fragments;
    EXPECT_EQ(fragments.at(0).pixelProgram, nullptr);
    EXPECT_EQ(fragments.at(1).pixelProgram, nullptr);
    EXPECT_NE(fragments.at(1).vertexProgram, nullptr);
    EXPECT_EQ(log.Count("qxShaderCompiler: SHADERS\\BROKEN.PSH (ps_2_0) does not compile:"), 1);
    EXPECT_EQ(log.Count("missing"), 1);
}

// A helper that hangs or crashes on a program is stopped, that program is skipped with one line naming its file,
// and the programs after it translate in a fresh helper.
TEST_F(qxProgramFiles, HelperThatHangsOrCrashesSkipsThatProgramOnly)
{
    // The markers stand in HLSL comments, so the programs themselves are valid and fail only
    // because the faulty helper reacts to the text. Inner.psh carries its marker in an include,
    // and the log must still name the file that included it.
    m_folder.Write("Shaders/Hang.psh", std::string("float4 main() : COLOR { return 0; } // qx_test_hang"));
    m_folder.Write("Shaders/Crash.psh", std::string("float4 main() : COLOR { return 0; } // qx_test_crash"));
    m_folder.Write("Shaders/Inner.psh", std::string("#include \"Crash.inc\"\nfloat4 main() : COLOR { return 0; }"));
    m_folder.Write("Shaders/Crash.inc", std::string("// qx_test_crash\n"));
    struct Case
    {
        const char* file;
        const char* line;
    };
    // Each text is the start of the expected line. The first one stops before the time limit, so a
    // different limit would not break it.
    const Case cases[] = {
        {"Hang.psh", "SHADERS\\HANG.PSH (ps_2_0) does not compile: the HLSL compiler did not finish within"},
        {"Crash.psh", "SHADERS\\CRASH.PSH (ps_2_0) does not compile: the HLSL compiler crashed (signal 6)"},
        {"Inner.psh", "SHADERS\\INNER.PSH (ps_2_0) does not compile: the HLSL compiler crashed (signal 6)"},
    };
    // Long enough for a small program on a loaded machine (a helper's start is not counted in it), short enough for
    // a test that waits it out.
    auto helper = std::make_unique<qxShaderHelperProcess>(MORVANE_FAULTY_SHADER_HELPER, 3000);
    // Taken before the helper is moved into the translator. Moving the pointer leaves the object
    // where it is, so the reference stays valid as long as the translator lives.
    const qxShaderHelperProcess& running = *helper;
    qxShaderTranslator translator(std::move(helper));
    qxDefaultProgramFactory factory(&translator);
    m_programs.SetFactory(&factory);
    // Read once the translator owns the helper. Each case then has to add exactly one start, the
    // one that replaces the helper lost to the hang or crash.
    int32_t starts = running.GetStartCount();
    for (const Case& c : cases)
    {
        qxLogCapture log(1);
        // The failing program comes first and a good one after it, so the second fragment can only
        // succeed if the translator has recovered. SCALE is defined because Lit.psh needs it.
        const auto definition =
            Parse(std::string("<R><Style><Technique><Define SCALE='2'/><Pass><Fragment VShader='Lit.vsh' PShader='") +
                  c.file +
                  "'/><Fragment VShader='Lit.vsh' PShader='Lit.psh'/>"
                  "</Pass></Technique></Style></R>");
        const auto& fragments = definition->styles.at(0).techniques.at(0).passes.at(0).fragments;
        EXPECT_EQ(fragments.at(0).pixelProgram, nullptr) << c.file;
        EXPECT_NE(fragments.at(1).pixelProgram, nullptr) << c.file;
        EXPECT_NE(fragments.at(1).vertexProgram, nullptr) << c.file;
        EXPECT_EQ(log.Count(c.line), 1) << c.file;
        EXPECT_EQ(log.Count("does not compile"), 1) << c.file;
        // The programs after it went to a fresh helper, not to the game's own process.
        EXPECT_EQ(log.Count("qxShaderTranslator:"), 0) << c.file;
        EXPECT_EQ(running.GetStartCount(), ++starts) << c.file;
        // Forgets the finished translations, otherwise the translator could answer for the Lit
        // programs in the next case without asking the new helper.
        translator.ClearCache();
    }
    // The factory is a local of this test and is destroyed before the fixture's cache, so the
    // cache must let go of it here.
    m_programs.SetFactory(nullptr);
}

// A helper's start is not a program's time: one that takes longer to start and ready its compiler than a program's
// whole allowance (a sanitizer build's does on a loaded machine) still translates the program waiting for it, and
// so does the fresh one started after a crash, instead of leaving the game to translate in its own process.
TEST_F(qxProgramFiles, HelperSlowerToStartThanAProgramsTimeStillTranslates)
{
    const std::filesystem::path slow = m_folder.Path() / "SlowHelper.sh";
    // Sleeps for 3.5 seconds, longer than the 3000 milliseconds a program is allowed, and then
    // becomes the real helper. exec replaces the shell in the same process, so stopping that
    // process stops the helper, and "$@" hands its arguments on unchanged.
    m_folder.Write("SlowHelper.sh",
                   std::string("#!/bin/sh\nsleep 3.5\nexec '") + MORVANE_FAULTY_SHADER_HELPER + "' \"$@\"\n");
    // The script is started as a program, so its owner needs permission to execute it.
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    auto helper = std::make_unique<qxShaderHelperProcess>(slow.string(), 3000);
    const qxShaderHelperProcess& running = *helper;
    qxShaderTranslator translator(std::move(helper));
    qxLogCapture log(1);
    std::string error;
    const char* const good = "float4 main() : COLOR { return 0; }";
    EXPECT_NE(translator.Translate(qxShaderStage::Pixel, good, {}, nullptr, error), nullptr) << error;
    EXPECT_EQ(translator.Translate(qxShaderStage::Pixel, "float4 main() : COLOR { return 1; } // qx_test_crash", {},
                                   nullptr, error),
              nullptr);
    EXPECT_NE(error.find("the HLSL compiler crashed"), std::string::npos) << error;
    // The source is the same as in the first call, but the extra define makes it a different
    // request. It cannot be answered from the cache and has to wait for the fresh helper, which
    // sleeps again before it is ready.
    EXPECT_NE(translator.Translate(qxShaderStage::Pixel, good, {{"AGAIN", "1"}}, nullptr, error), nullptr) << error;
    // One start for the first program and one after the crash. A start wrongly counted as a
    // program's time would raise this number or leave a translator line in the log.
    EXPECT_EQ(running.GetStartCount(), 2);
    EXPECT_EQ(log.Count("qxShaderTranslator:"), 0);
}

TEST_F(qxProgramFiles, FixedFunctionDescriptionsByTheirSuffix)
{
    // Both attributes use the same suffix, so the attribute decides the kind: a .QXLS file named
    // by VShader becomes a lighting program, and one named by PShader a texture stage program. The
    // second fragment shows that HLSL and fixed-function files can be mixed.
    const auto definition = Parse(R"(<R><Style><Technique><Pass>
      <Fragment VShader="Lit.QXLS" PShader="Stages.QXLS"/>
      <Fragment VShader="Lit.vsh" PShader="TooMany.QXLS"/>
    </Pass></Technique></Style></R>)");
    const auto& fragments = definition->styles.at(0).techniques.at(0).passes.at(0).fragments;
    const auto* const lighting = dynamic_cast<const qxLightingProgram*>(fragments.at(0).vertexProgram);
    ASSERT_NE(lighting, nullptr);
    EXPECT_TRUE(lighting->lighting);
    EXPECT_NE(dynamic_cast<const qxTextureStageProgram*>(fragments.at(0).pixelProgram), nullptr);
    EXPECT_EQ(fragments.at(1).pixelProgram, nullptr); // eight stages leave no room to end the cascade
}

// HLSL translation: the constant table a D3D9 compiler would report (one register range per global,
// arrays split into elements, structures whole, unused globals dropped), samplers by register, varyings
// by semantic, includes and macros, errors with the compiler's text, the in-memory cache, and the helper process that
// keeps a compiler crash from ending the program.
#include "base/tests/qxLogCapture.h"
#include "render/qxHLSLTranslator.h"
#include "render/qxShaderHelperProcess.h"
#include "render/qxShaderHelperProtocol.h"
#include "render/qxShaderTranslator.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <tuple>

namespace
{

// Runs small HLSL programs through the translator three ways: directly with TranslateUncached,
// through qxShaderTranslator with its cache, and through the helper process. The checks look up
// constants by name with Find and search the generated GLSL for exact fragments, so a change in
// the spelling of the output fails them too. kVertex and kPixel are shared by several tests, and
// the in-process result serves as the reference for what the helper sends back. The last test
// feeds the helper's channel broken frames and truncated answers.
const char* const kVertex = R"(
float4x4 World; float4x4 View; float4x4 Proj;
float Fader; float Timer; float3 LightDir[3]; float Unused;
float4x4 WorldArray[3];
struct Light { float4 Colour; float4 Position; } Lamp;
struct VOut { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float4 Col : COLOR0; };
VOut main(float3 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0)
{
    VOut o;
    float4 w = mul(float4(pos, 1), World) + mul(float4(pos, 1), WorldArray[1]);
    o.Pos = mul(mul(w, View), Proj);
    o.Tex = uv * Fader + Timer;
    o.Col = float4(LightDir[1], 1) * dot(n, LightDir[0]) + LightDir[2].x + Lamp.Position;
    return o;
}
)";

// ReadInclude refuses Missing.inc, yet the tests expect this source to translate, so an include
// that cannot be read must not fail the program. Tint is used only when TINTED is defined, which
// lets one source show the constant both dropped and kept.
const char* const kPixel = R"(
#include "Common.inc"
#include "Missing.inc"
sampler2D Tex0 : register(s1);
samplerCUBE Reflection;
float4 main(float2 t : TEXCOORD0, float4 c : COLOR0) : COLOR
{
#ifdef TINTED
    c *= Tint;
#endif
    return tex2D(Tex0, t) * c + texCUBE(Reflection, c.xyz);
}
)";

// Stands in for the game's include reader. For a name other than Common.inc it returns false and
// leaves content untouched.
bool ReadInclude(const std::string& name, std::string& content)
{
    if (name != "Common.inc")
        return false;
    content = "float4 Tint;\n";
    return true;
}

// Matches the exact name, so an array's later elements are asked for as "LightDir[1]". The pointer
// refers into the shader's own vector and is valid only while the caller holds the shader; null
// means the constant is not in the table.
const qxTranslatedConstant* Find(const qxTranslatedShader& shader, const std::string& name)
{
    for (const qxTranslatedConstant& constant : shader.constants)
    {
        if (constant.name == name)
            return &constant;
    }
    return nullptr;
}

} // namespace

// Registers follow declaration order, and a global that is not used still takes up its place
// although it gets no entry. Adding or reordering a global in kVertex therefore shifts the numbers
// expected here.
TEST(qxHLSLTranslator, VertexConstantsGetRegistersOfTheirOwn)
{
    std::string error;
    // No include reader is needed, since kVertex includes nothing.
    const auto shader = qxHLSLTranslator::TranslateUncached(qxShaderStage::Vertex, kVertex, {}, nullptr, error);
    ASSERT_NE(shader, nullptr) << error;
    struct Expected
    {
        // An array's first element goes by the bare name and the later ones by their index. A
        // matrix element takes four registers, so WorldArray[2] starts at 18 + 2 * 4 = 26.
        const char* name;
        int32_t first;
        int32_t count;
    };
    // Declaration order: World 0-3, View 4-7, Proj 8-11, Fader 12, Timer 13, LightDir 14-16, Unused 17,
    // WorldArray 18-29, Lamp 30-31.
    const Expected expected[] = {{"World", 0, 4},          {"View", 4, 4},           {"Proj", 8, 4},
                                 {"Fader", 12, 1},         {"Timer", 13, 1},         {"LightDir", 14, 1},
                                 {"LightDir[1]", 15, 1},   {"LightDir[2]", 16, 1},   {"WorldArray", 18, 4},
                                 {"WorldArray[1]", 22, 4}, {"WorldArray[2]", 26, 4}, {"Lamp", 30, 2}};
    for (const Expected& e : expected)
    {
        const qxTranslatedConstant* const constant = Find(*shader, e.name);
        ASSERT_NE(constant, nullptr) << e.name;
        EXPECT_EQ(constant->firstRegister, e.first) << e.name;
        EXPECT_EQ(constant->registerCount, e.count) << e.name;
        // Matrices, scalars, arrays and the structure are all float data here, so they share one
        // type value.
        EXPECT_EQ(constant->type, 3);
    }
    EXPECT_EQ(Find(*shader, "Unused"), nullptr);
    // Lamp is the last global: it starts at 30 and takes two registers, which gives 32. Register
    // 17 counts although Unused has no entry.
    EXPECT_EQ(shader->registerCount, 32);
    // Two adjacent scalars read registers of their own.
    EXPECT_NE(shader->glsl.find("vs_c[12].x"), std::string::npos) << shader->glsl;
    EXPECT_NE(shader->glsl.find("vs_c[13].x"), std::string::npos);
    EXPECT_NE(shader->glsl.find("gl_Position ="), std::string::npos);
    EXPECT_NE(shader->glsl.find("layout(location = 8) in vec2 a_TEXCOORD0;"), std::string::npos);
    EXPECT_NE(shader->glsl.find("layout(location = 3) in vec3 a_NORMAL0;"), std::string::npos) << shader->glsl;
    EXPECT_NE(shader->glsl.find("void qx_main()"), std::string::npos);
    // The body must come without a version line, because a prelude is put before it, as
    // CheckGlslPair does, and GLSL wants #version first.
    EXPECT_EQ(shader->glsl.find("#version"), std::string::npos);
    ASSERT_EQ(shader->varyings.size(), 2u);
    EXPECT_EQ(shader->varyings[0].semantic, "TEXCOORD0");
    EXPECT_EQ(shader->varyings[0].type, "vec2");
    EXPECT_EQ(shader->varyings[1].semantic, "COLOR0");
    // Varyings are reported in the list and not declared in the body; the semantics there are what
    // a vertex and a pixel program can be matched by.
    EXPECT_EQ(shader->glsl.find("out vec2"), std::string::npos);
}

// Translates kPixel twice, without and with TINTED, to show that the macro reaches the
// preprocessor and that the table depends on what the code then uses.
TEST(qxHLSLTranslator, PixelSamplersIncludesAndMacros)
{
    std::string error;
    const auto plain = qxHLSLTranslator::TranslateUncached(qxShaderStage::Pixel, kPixel, {}, ReadInclude, error);
    ASSERT_NE(plain, nullptr) << error;
    const qxTranslatedConstant* const texture = Find(*plain, "Tex0");
    ASSERT_NE(texture, nullptr);
    // The register comes from the source's register(s1), and the uniform is named after it: s1,
    // not Tex0.
    EXPECT_EQ(texture->firstRegister, 1);
    EXPECT_EQ(texture->type, 12);
    // Reflection names no register, so only its type is checked; that type must differ from the
    // 2-D sampler's.
    const qxTranslatedConstant* const cube = Find(*plain, "Reflection");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->type, 14);
    EXPECT_NE(plain->glsl.find("uniform sampler2D s1;"), std::string::npos) << plain->glsl;
    EXPECT_EQ(Find(*plain, "Tint"), nullptr); // declared by the include, unused without the macro
    EXPECT_NE(plain->glsl.find("out vec4 qx_Color0;"), std::string::npos);
    ASSERT_EQ(plain->varyings.size(), 2u);
    EXPECT_EQ(plain->varyings[1].semantic, "COLOR0");

    // The same source and include reader, with only the define changed: the multiplication by Tint
    // is now compiled in.
    const auto tinted =
        qxHLSLTranslator::TranslateUncached(qxShaderStage::Pixel, kPixel, {{"TINTED", "1"}}, ReadInclude, error);
    ASSERT_NE(tinted, nullptr) << error;
    const qxTranslatedConstant* const tint = Find(*tinted, "Tint");
    ASSERT_NE(tint, nullptr);
    // Samplers are numbered apart from float constants, so Tint starts at 0 although Tex0 sits at
    // 1.
    EXPECT_EQ(tint->firstRegister, 0);
}

// A program that does not compile gives null and an error quoting the compiler, here with the
// undeclared name in it. The failure must not take a place in the cache.
TEST(qxHLSLTranslator, FailuresCarryTheCompilerText)
{
    qxShaderTranslator translator;
    std::string error;
    EXPECT_EQ(
        translator.Translate(qxShaderStage::Pixel, "float4 main() : COLOR { return nonsense; }", {}, nullptr, error),
        nullptr);
    EXPECT_NE(error.find("nonsense"), std::string::npos) << error;
    EXPECT_EQ(translator.GetCacheSize(), 0);
}

// Bool and int globals leave the float register block for uniform arrays named qx_k_ plus the
// global's name. They get entries of types 1 and 2 that carry this uniform name, while float
// entries leave it empty.
TEST(qxHLSLTranslator, BoolAndIntGlobalsGetIntegerUniformsOfTheirOwn)
{
    // Besides the real globals, the source holds things that only look like them: a commented
    // declaration, a macro continued over a line, a static, a function returning bool with an int
    // parameter, and an int member of a structure. Moving one of these into a uniform would break
    // the program or add a false constant.
    const char* const source = R"(
// bool Commented;
#define TWO 1 \
  + 1
float4 Colour;
uniform bool Enabled = true, Other;
int2 Mode : register(i0);
bool Flags[3];
static bool Local = true;
bool Test(int a) { return a > 1; }
struct S { int Inner; };
float4 main() : COLOR
{
    if (Enabled && Flags[2] && Other && Local && Test(TWO))
        return Colour;
    return Mode.y == 2 ? float4(0, 0, 1, 1) : float4(1, 0, 0, 1);
}
)";
    std::string error;
    const auto shader = qxHLSLTranslator::TranslateUncached(qxShaderStage::Pixel, source, {}, nullptr, error);
    ASSERT_NE(shader, nullptr) << error;
    // Fields in order: name, first register, register count, type, uniform. For bools and ints the
    // register counts within their own array, so Flags[2] is at 2 in qx_k_Flags while Enabled and
    // Other both start at 0.
    const qxTranslatedConstant expected[] = {{"Colour", 0, 1, 3, ""},
                                             {"Enabled", 0, 1, 1, "qx_k_Enabled"},
                                             {"Other", 0, 1, 1, "qx_k_Other"},
                                             {"Flags[2]", 2, 1, 1, "qx_k_Flags"},
                                             {"Mode", 0, 1, 2, "qx_k_Mode"}};
    for (const qxTranslatedConstant& want : expected)
    {
        const qxTranslatedConstant* const got = Find(*shader, want.name);
        ASSERT_NE(got, nullptr) << want.name;
        EXPECT_EQ(got->firstRegister, want.firstRegister) << want.name;
        EXPECT_EQ(got->registerCount, want.registerCount) << want.name;
        EXPECT_EQ(got->type, want.type) << want.name;
        EXPECT_EQ(got->uniform, want.uniform) << want.name;
    }
    // A static global keeps its value in the program and cannot be set from outside, so it must
    // not appear as a constant.
    EXPECT_EQ(Find(*shader, "Local"), nullptr);
    // Only Colour takes a float register; the moved globals add nothing to this count.
    EXPECT_EQ(shader->registerCount, 1);
    // The array length is the number of registers, not of components: an int2 needs one ivec4,
    // while three bools need three uvec4.
    EXPECT_NE(shader->glsl.find("uniform ivec4 qx_k_Mode[1];"), std::string::npos) << shader->glsl;
    EXPECT_NE(shader->glsl.find("uniform uvec4 qx_k_Flags[3];"), std::string::npos) << shader->glsl;
}

// Integer globals written in every way the compiler accepts: the move into blocks must keep the program valid, or
// leave the declaration as written. Comments, strings and annotations (whose values hold ';', ',' and '>') are
// not the declaration's end; a name declared again, or a declaration split by the preprocessor, stays as written;
// line numbers in messages stay the author's.
TEST(qxHLSLTranslator, IntegerGlobalsWrittenAnyWayStayValid)
{
    // Reads Count, so that it cannot be dropped as unused and its entry shows where the
    // declaration went.
    const char* const use = "\nfloat4 main() : COLOR { return Count > 1 ? 1 : 0; }\n";
    struct Case
    {
        const char* globals;
        const char* uniform; // the block Count lands in, or "" when its declaration stays as written
    };
    // The two cases that repeat Count differ: as a second declaration of its own the name still
    // lands in a block, but twice within one declaration it leaves that declaration as written.
    // The case with #ifdef stays as written because the directive cuts through the middle of the
    // declaration.
    const Case cases[] = {
        {"int Count < string UIName = \"a;b,c>\"; int Order = 2 > 1; > = 2;", "qx_k_Count"},
        {"uniform int /* ; */ Count // , Other ;\n = 2, Other;", "qx_k_Count"},
        {"bool Flag : register(b0) < string n = \"x\"; >, Spare; int Count : register(i1) < int k = 1; >;",
         "qx_k_Count"},
        {"int Count, ;", "qx_k_Count"},
        {"int Other[2] = { 1, 2 }, Count = 3;", "qx_k_Count"},
        {"int Count;\nint Count;", "qx_k_Count"},
        {"int Count\n#ifdef NOT_DEFINED\n, Other\n#endif\n;", ""},
        {"int Count, Count;", ""},
    };
    for (const Case& c : cases)
    {
        std::string error;
        const auto shader =
            qxHLSLTranslator::TranslateUncached(qxShaderStage::Pixel, std::string(c.globals) + use, {}, nullptr, error);
        ASSERT_NE(shader, nullptr) << c.globals << "\n" << error;
        const qxTranslatedConstant* const count = Find(*shader, "Count");
        if (*c.uniform == '\0')
        {
            // It shares the float registers' block, where no register holds it: unset, and said so.
            EXPECT_EQ(count, nullptr) << c.globals;
            EXPECT_NE(shader->warnings.find("Count"), std::string::npos) << c.globals;
            continue;
        }
        ASSERT_NE(count, nullptr) << c.globals;
        EXPECT_EQ(count->uniform, c.uniform) << c.globals;
    }
    std::string error;
    // The comment in the declaration spans three lines and the list goes on to a fourth, so main
    // stands on the fifth. Moving the bools must keep those line breaks, or the error would name
    // another line.
    EXPECT_EQ(qxHLSLTranslator::TranslateUncached(qxShaderStage::Pixel,
                                                  "bool Flag /*\n\n*/ = true,\n Other;\nfloat4 main() : COLOR { return "
                                                  "nonsense; }",
                                                  {}, nullptr, error),
              nullptr);
    EXPECT_NE(error.find(":5:"), std::string::npos) << error;
}

// Both inputs are rewritten as expressions on GLSL built-ins, so they need nothing from the vertex
// program, and TEXCOORD0 is left as the only varying.
TEST(qxHLSLTranslator, PixelPositionAndFaceReadAsDirect3D9DeclaredThem)
{
    const char* const source = R"(
struct PIn { float4 p : vPos; float f : VFACE; float2 t : TEXCOORD0; };
float4 main(PIn i) : COLOR { return i.f > 0 ? float4(i.p.xy, i.t) : 0; }
)";
    std::string error;
    const auto shader = qxHLSLTranslator::TranslateUncached(qxShaderStage::Pixel, source, {}, nullptr, error);
    ASSERT_NE(shader, nullptr) << error;
    // Direct3D 9 puts pixel centres at whole numbers and OpenGL at halves: the first pixel reads
    // 0.5 from gl_FragCoord and must come out as 0. Depth and w are left alone.
    EXPECT_NE(shader->glsl.find("(gl_FragCoord - vec4(0.5, 0.5, 0.0, 0.0))"), std::string::npos) << shader->glsl;
    // VFACE is a signed number and gl_FrontFacing a bool, so the shader's test against zero works
    // only after this conversion.
    EXPECT_NE(shader->glsl.find("(gl_FrontFacing ? 1.0 : -1.0)"), std::string::npos) << shader->glsl;
    ASSERT_EQ(shader->varyings.size(), 1u);
    EXPECT_EQ(shader->varyings[0].semantic, "TEXCOORD0");
}

// The cache must treat defines in another order as another program, even where the result would be
// the same, as it is here with A * B.
TEST(qxHLSLTranslator, CacheKeysOnSourceAndOrderedDefines)
{
    qxShaderTranslator translator;
    std::string error;
    const char* const source = "float4 Tint; float4 main() : COLOR { return Tint * A * B; }";
    const auto first = translator.Translate(qxShaderStage::Pixel, source, {{"A", "1"}, {"B", "2"}}, nullptr, error);
    const auto again = translator.Translate(qxShaderStage::Pixel, source, {{"A", "1"}, {"B", "2"}}, nullptr, error);
    const auto swapped = translator.Translate(qxShaderStage::Pixel, source, {{"B", "2"}, {"A", "1"}}, nullptr, error);
    ASSERT_NE(first, nullptr) << error;
    // Compares pointers: the second request must hand back the very object the first one made, not
    // an equal copy.
    EXPECT_EQ(first, again);
    EXPECT_NE(first, swapped);
    // Three requests leave two entries, since the second was answered from the cache.
    EXPECT_EQ(translator.GetCacheSize(), 2);
}

// Every field crosses the channel, includes are read here at the helper's request, and one helper serves every
// program.
TEST(qxHLSLTranslator, HelperTranslationCarriesEveryFieldBack)
{
    // Made once, outside the loop, because the start count at the end must cover the whole run.
    qxShaderHelperProcess helper(MORVANE_SHADER_HELPER, 60000);
    struct Case
    {
        qxShaderStage stage;
        const char* source;
    };
    // Between them the programs fill the different kinds of field: float registers and structures,
    // samplers with includes and a macro, and integer globals with uniform names.
    for (const Case& c : {Case{qxShaderStage::Vertex, kVertex}, Case{qxShaderStage::Pixel, kPixel},
                          Case{qxShaderStage::Pixel, "bool On; int Count; float4 main() : COLOR { "
                                                     "return On ? Count : 0; }"}})
    {
        std::string error;
        // The same translation made in this process, with the same define and include reader, is
        // what the helper's answer is compared with field by field.
        const auto here = qxHLSLTranslator::TranslateUncached(c.stage, c.source, {{"TINTED", "1"}}, ReadInclude, error);
        ASSERT_NE(here, nullptr) << error;
        std::shared_ptr<const qxTranslatedShader> there;
        ASSERT_EQ(helper.Translate(c.stage, c.source, {{"TINTED", "1"}}, ReadInclude, there, error),
                  qxShaderHelperProcess::Outcome::Translated)
            << error;
        EXPECT_EQ(there->glsl, here->glsl);
        ASSERT_EQ(there->constants.size(), here->constants.size());
        for (size_t i = 0; i < here->constants.size(); ++i)
        {
            const qxTranslatedConstant& a = there->constants[i];
            const qxTranslatedConstant& b = here->constants[i];
            // Compares the five fields at once, by position, so the order of the constants must
            // survive the channel too.
            EXPECT_EQ(std::tie(a.name, a.firstRegister, a.registerCount, a.type, a.uniform),
                      std::tie(b.name, b.firstRegister, b.registerCount, b.type, b.uniform));
        }
        ASSERT_EQ(there->varyings.size(), here->varyings.size());
        for (size_t i = 0; i < here->varyings.size(); ++i)
        {
            EXPECT_EQ(there->varyings[i].semantic, here->varyings[i].semantic);
            EXPECT_EQ(there->varyings[i].type, here->varyings[i].type);
        }
        EXPECT_EQ(there->registerCount, here->registerCount);
        EXPECT_EQ(there->writesDepth, here->writesDepth);
        EXPECT_EQ(there->warnings, here->warnings);
    }
    std::shared_ptr<const qxTranslatedShader> failed;
    std::string error;
    // A compile error is an ordinary answer: the outcome is Failed, the compiler's text comes
    // back, and the helper goes on running.
    EXPECT_EQ(helper.Translate(qxShaderStage::Pixel, "float4 main() : COLOR { return nonsense; }", {}, nullptr, failed,
                               error),
              qxShaderHelperProcess::Outcome::Failed);
    EXPECT_NE(error.find("nonsense"), std::string::npos) << error;
    // Three programs and one failed compile were served by one start; a restart in between would
    // make this larger.
    EXPECT_EQ(helper.GetStartCount(), 1);
}

// Sources on which glslang's parser itself crashes: the program must fail that one translation and go on.
TEST(qxHLSLTranslator, CompilerCrashFailsTheProgramOnly)
{
    // The translator owns this helper and reaches the compiler through it, so a crash takes down
    // the helper and not the test.
    qxShaderTranslator translator(std::make_unique<qxShaderHelperProcess>(MORVANE_SHADER_HELPER, 60000));
    for (const char* const source :
         {"float4 main() : COLOR { return 0; } in", "float4 main() : COLOR { return 0; } out"})
    {
        std::string error;
        EXPECT_EQ(translator.Translate(qxShaderStage::Pixel, source, {}, nullptr, error), nullptr) << source;
        // The message tells a crash from a compile error, which would quote the compiler instead.
        EXPECT_NE(error.find("the HLSL compiler crashed"), std::string::npos) << source << ": " << error;
    }
    // A crashed program is not cached either, so the cache is still empty after both sources.
    EXPECT_EQ(translator.GetCacheSize(), 0);
    std::string error;
    // A valid program after two crashes must translate, so losing the helper must not leave the
    // translator unusable.
    EXPECT_NE(translator.Translate(qxShaderStage::Pixel, "float4 main() : COLOR { return 0; }", {}, nullptr, error),
              nullptr)
        << error;
}

// A helper that cannot be started, or is not a shader helper at all, leaves the game translating in its own
// process, said once.
TEST(qxHLSLTranslator, HelperThatCannotRunLeavesTranslationInProcess)
{
    // The first path does not exist; the second starts but exits at once without speaking the
    // protocol. Both must end in the same fallback.
    for (const char* const path : {"/nonexistent/morvane-shader-helper", "/bin/true"})
    {
        // A fresh capture for each path, so the counts below belong to one translator.
        qxLogCapture log(1);
        qxShaderTranslator translator(std::make_unique<qxShaderHelperProcess>(path, 60000));
        std::string error;
        EXPECT_NE(translator.Translate(qxShaderStage::Pixel, "float4 main() : COLOR { return 0; }", {}, nullptr, error),
                  nullptr)
            << path << ": " << error;
        // The second request meets a helper already known to be unusable: it must succeed too,
        // without adding a second message.
        EXPECT_NE(translator.Translate(qxShaderStage::Vertex, kVertex, {}, nullptr, error), nullptr) << error;
        // One line from the translator after two requests, and the next check wants the path in
        // exactly one line, so the reader can tell which helper failed.
        EXPECT_EQ(log.Count("qxShaderTranslator:"), 1) << path;
        EXPECT_EQ(log.Count(path), 1) << path;
    }
}

// The channel's frames: a tag outside the protocol, a length past its tag's limit and a frame cut short are
// refused before anything is allocated for them; a payload cut anywhere does not decode.
TEST(qxShaderHelperProtocol, BadFramesAreRefused)
{
    namespace protocol = qxShaderHelperProtocol;
    // Builds a frame's five-byte head: the tag, then the length as four bytes in this machine's
    // own order.
    const auto header = [](char tag, uint32_t length) {
        std::string bytes(1, tag);
        bytes.append(reinterpret_cast<const char*>(&length), sizeof(length));
        return bytes;
    };
    struct Case
    {
        std::string bytes;
        protocol::ReadResult expected;
    };
    // Invalid is for heads that break the rules, Closed for frames that start correctly and then
    // stop. 'A' with length 10 delivers only the five bytes of "short"; 'H' cut to three bytes
    // ends inside the length itself. The frame with four zero bytes is complete and must be
    // accepted.
    const Case cases[] = {
        {header('Z', 0), protocol::ReadResult::Invalid},
        {header('A', protocol::LongestPayload('A') + 1), protocol::ReadResult::Invalid},
        {header('I', 0xFFFFFFFFu), protocol::ReadResult::Invalid},
        {header('A', 10) + "short", protocol::ReadResult::Closed},
        {header('H', 4).substr(0, 3), protocol::ReadResult::Closed},
        {header('H', 4) + std::string(4, '\0'), protocol::ReadResult::Frame},
        // The largest answer announced by five bytes and never sent.
        {header('A', protocol::LongestPayload('A')), protocol::ReadResult::Closed},
    };
    for (const Case& c : cases)
    {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        // Written before anything reads: the frames are a few bytes long and fit the socket's
        // buffer, so this cannot block.
        ASSERT_EQ(write(ends[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        // Closing the writing end lets the reader see the end of the stream; otherwise a short
        // frame would keep it waiting until its deadline.
        close(ends[1]);
        uint8_t tag = 0;
        std::string payload;
        // The last argument is a point in time, not a duration: five seconds from now on the
        // protocol's own clock.
        EXPECT_EQ(protocol::ReadFrame(ends[0], tag, payload, protocol::NowMs() + 5000), c.expected);
        // Memory follows the bytes that came, not the length a header claims.
        EXPECT_LE(payload.capacity(), c.bytes.size() + 2 * 1024 * 1024);
        close(ends[0]);
    }

    std::string error;
    const auto shader = qxHLSLTranslator::TranslateUncached(qxShaderStage::Vertex, kVertex, {}, nullptr, error);
    ASSERT_NE(shader, nullptr) << error;
    // A real answer with constants and varyings, so that the cuts below fall inside lists and
    // strings as well as between fields.
    const std::string answer = protocol::EncodeAnswer(shader.get(), "");
    std::shared_ptr<qxTranslatedShader> decoded;
    ASSERT_TRUE(protocol::DecodeAnswer(answer, decoded, error));
    EXPECT_EQ(decoded->glsl, shader->glsl);
    // Tries each proper prefix, from the empty string to the answer short of its last byte;
    // decoding must notice the missing end wherever it falls.
    for (size_t cut = 0; cut < answer.size(); ++cut)
        EXPECT_FALSE(protocol::DecodeAnswer(answer.substr(0, cut), decoded, error)) << cut;
    // One byte too many is refused as well, so a decoded answer has used up its payload exactly.
    EXPECT_FALSE(protocol::DecodeAnswer(answer + "x", decoded, error));
}

// qxHLSLTranslator: glslang and SPIRV-Cross. The fixes the route needs over what the two libraries give:
// a POSITION output on a returned value or struct stays an ordinary varying in glslang (re-decorated as
// the built-in here); glslang numbers varyings per stage in declaration order (renamed by semantic here);
// std140 packs adjacent scalars into one register where D3D9 gives each constant its own (the member
// offsets are rewritten to whole registers before the block is flattened); and the pixel inputs VPOS and
// VFACE, which glslang does not know, are renamed to their later built-ins before parsing, after which the
// built-ins are read as D3D9 gave them (integer pixel positions, a face sign as a float). SPIRV-Cross only
// flattens a block whose members share one base type, so every bool or int global is moved into a block
// of its own before parsing, flattened to an integer uniform array named after it.
#include "render/qxHLSLTranslator.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{

struct SplitSemantic
{
    std::string base;
    int32_t index = 0;
};

SplitSemantic Split(const char* semantic)
{
    std::string text = semantic != nullptr ? semantic : "";
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t end = text.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(text[end - 1])) != 0)
        --end;
    SplitSemantic split;
    split.base = text.substr(0, end);
    split.index = end < text.size() && text.size() - end < 4 ? std::stoi(text.substr(end)) : 0;
    return split;
}

std::string Normalised(const char* semantic)
{
    const SplitSemantic split = Split(semantic);
    return split.base + std::to_string(split.index);
}

class Includer : public glslang::TShader::Includer
{
  public:
    explicit Includer(const qxHLSLTranslator::Includer& read) : m_read(read) {}

    IncludeResult* includeLocal(const char* name, const char*, size_t) override { return Open(name); }
    IncludeResult* includeSystem(const char* name, const char*, size_t) override { return Open(name); }
    void releaseInclude(IncludeResult* result) override
    {
        std::erase_if(m_open, [result](const std::unique_ptr<OpenFile>& file) { return file->result.get() == result; });
    }

  private:
    // glslang holds the result between its include and release calls; the text it points into lives beside it.
    struct OpenFile
    {
        std::string content;
        std::unique_ptr<IncludeResult> result;
    };

    IncludeResult* Open(const char* name)
    {
        auto file = std::make_unique<OpenFile>();
        if (!m_read || !m_read(name, file->content))
            file->content.clear();
        // A missing file reads as empty, as D3DX's S_FALSE answer did; glslang needs a name to go on.
        file->result = std::make_unique<IncludeResult>(name, file->content.data(), file->content.size(), nullptr);
        m_open.push_back(std::move(file));
        return m_open.back()->result.get();
    }

    std::vector<std::unique_ptr<OpenFile>> m_open;
    const qxHLSLTranslator::Includer& m_read;
};

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool EqualsIgnoringCase(const std::string& text, size_t at, size_t length, const char* word)
{
    if (std::char_traits<char>::length(word) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    }
    return true;
}

// Renames the semantics VPOS and VFACE (any case) after a colon; true when one was found.
bool RenameDirect3D9PixelInputs(std::string& source)
{
    bool renamed = false;
    for (size_t colon = source.find(':'); colon != std::string::npos; colon = source.find(':', colon + 1))
    {
        if ((colon > 0 && source[colon - 1] == ':') || (colon + 1 < source.size() && source[colon + 1] == ':'))
            continue;
        size_t start = colon + 1;
        while (start < source.size() && std::isspace(static_cast<unsigned char>(source[start])) != 0)
            ++start;
        size_t end = start;
        while (end < source.size() && IsIdentifierChar(source[end]))
            ++end;
        const char* replacement = nullptr;
        if (EqualsIgnoringCase(source, start, end - start, "VPOS"))
            replacement = "SV_Position";
        else if (EqualsIgnoringCase(source, start, end - start, "VFACE"))
            replacement = "SV_IsFrontFace";
        if (replacement == nullptr)
            continue;
        source.replace(start, end - start, replacement);
        renamed = true;
    }
    return renamed;
}

constexpr const char* kIntegerBlockPrefix = "qx_k_";

size_t SkipSpace(const std::string& text, size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
        ++at;
    return at;
}

size_t IdentifierEnd(const std::string& text, size_t at)
{
    while (at < text.size() && IsIdentifierChar(text[at]))
        ++at;
    return at;
}

// One past the comment or string literal that starts at `at`; `at` itself when none starts there; npos when it
// never ends. A line comment ends before its line break.
size_t SkipCommentOrString(const std::string& text, size_t at)
{
    const char c = text[at];
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (c == '/' && next == '/')
    {
        const size_t end = text.find('\n', at);
        return end == std::string::npos ? text.size() : end;
    }
    if (c == '/' && next == '*')
    {
        const size_t end = text.find("*/", at + 2);
        return end == std::string::npos ? std::string::npos : end + 2;
    }
    if (c != '"' && c != '\'')
        return at;
    for (size_t i = at + 1; i < text.size(); ++i)
    {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == c)
            return i + 1;
        else if (text[i] == '\n')
            break;
    }
    return std::string::npos;
}

// Spaces and comments from `at` on.
size_t SkipGap(const std::string& text, size_t at)
{
    for (;;)
    {
        at = SkipSpace(text, at);
        if (at >= text.size() || text[at] == '"' || text[at] == '\'')
            return at;
        const size_t end = SkipCommentOrString(text, at);
        if (end == at || end == std::string::npos)
            return at;
        at = end;
    }
}

bool IsIntegerType(const std::string& word)
{
    for (const char* base : {"bool", "int"})
    {
        const std::string type = base;
        if (word == type ||
            (word.size() == type.size() + 1 && word.rfind(type, 0) == 0 && word.back() >= '1' && word.back() <= '4'))
            return true;
    }
    return false;
}

// A global bool/int declaration as it goes into blocks: its qualifiers and type, and each declarator with its
// name, all on one line with comments and annotations left out.
struct IntegerGlobal
{
    std::string type;
    std::vector<std::pair<std::string, std::string>> declarators; // name, declarator
    size_t end = 0;                                               // the semicolon
};

// The global bool/int constant declaration starting at `at`, or false when the statement is something else or
// cannot be moved whole: a preprocessor line inside it, a declarator that is not a name followed by its size,
// register or initialiser, a name declared before (in `moved`) or twice, brackets that do not pair up, or text
// that ends before the declaration does. Such a statement is left as written, so that the compiler judges it as
// the author wrote it.
bool ParseIntegerGlobal(const std::string& text, size_t at, const std::set<std::string>& moved, IntegerGlobal& global)
{
    size_t word = at;
    for (;;)
    {
        const size_t end = IdentifierEnd(text, word);
        const std::string token = text.substr(word, end - word);
        if (token == "uniform" || token == "extern")
        {
            global.type += token + " ";
            word = SkipGap(text, end);
            continue;
        }
        if (!IsIntegerType(token))
            return false;
        global.type += token + " ";
        word = SkipGap(text, end);
        break;
    }
    const size_t nameEnd = IdentifierEnd(text, word);
    if (nameEnd == word || SkipGap(text, nameEnd) >= text.size() || text[SkipGap(text, nameEnd)] == '(')
        return false;
    int32_t depth = 0;
    bool initialiser = false;
    std::string declarator;
    std::set<std::string> names;
    for (size_t i = word; i < text.size();)
    {
        const size_t skipped = SkipCommentOrString(text, i);
        if (skipped == std::string::npos)
            return false;
        if (skipped != i)
        {
            declarator += text[i] == '/' ? std::string(" ") : text.substr(i, skipped - i);
            i = skipped;
            continue;
        }
        const char c = text[i];
        if (c == '\n')
        {
            size_t next = i + 1;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
                ++next;
            if (next < text.size() && text[next] == '#')
                return false;
        }
        if (depth == 0 && !initialiser && c == '<')
        {
            // An annotation: it tells tools about the constant and means nothing to the translation. Its entries
            // are declarations ("string UIName = ...;"), and a '<' or '>' in a value compares, not nests.
            int32_t open = 1;
            bool value = false;
            size_t close = i + 1;
            for (; close < text.size() && open > 0; ++close)
            {
                const size_t end = SkipCommentOrString(text, close);
                if (end == std::string::npos)
                    return false;
                if (end != close)
                    close = end - 1;
                else if (text[close] == '=')
                    value = true;
                else if (text[close] == ';')
                    value = false;
                else if (text[close] == '<' && !value)
                    ++open;
                else if (text[close] == '>' && !value)
                    --open;
            }
            if (open > 0)
                return false;
            declarator += ' ';
            i = close;
            continue;
        }
        if (c == '(' || c == '{' || c == '[')
            ++depth;
        else if ((c == ')' || c == '}' || c == ']') && depth-- == 0)
            return false;
        if (depth == 0 && c == '=')
            initialiser = true;
        if (depth == 0 && (c == ',' || c == ';'))
        {
            const size_t start = SkipSpace(declarator, 0);
            const size_t last = declarator.find_last_not_of(" \t\r\n");
            const std::string trimmed = start < declarator.size() ? declarator.substr(start, last + 1 - start) : "";
            const std::string name = trimmed.substr(0, IdentifierEnd(trimmed, 0));
            // What may follow a declarator's name: its array size, register or semantic, or initialiser.
            const size_t after = SkipSpace(trimmed, name.size());
            const bool wellFormed =
                after >= trimmed.size() || std::string_view("[:=").find(trimmed[after]) != std::string_view::npos;
            // A trailing comma ("int a, b,;") declares nothing more.
            if (!trimmed.empty() || c != ';' || global.declarators.empty())
            {
                if (name.empty() || !wellFormed || moved.count(name) != 0 || !names.insert(name).second)
                    return false;
                global.declarators.emplace_back(name, trimmed);
            }
            if (c == ';')
            {
                global.end = i;
                return true;
            }
            declarator.clear();
            initialiser = false;
            ++i;
            continue;
        }
        declarator += std::isspace(static_cast<unsigned char>(c)) != 0 ? ' ' : c;
        ++i;
    }
    return false;
}

// Wraps every global bool/int declaration in a block of its own, one declarator a block: "bool a, b;"
// becomes "cbuffer qx_k_a { bool a; } cbuffer qx_k_b { bool b; }". Line breaks are kept so that compiler
// messages keep their line numbers. Comments, string literals and annotations are stepped over whole, so that
// nothing inside them is taken for the end of a statement.
std::string MoveIntegerGlobals(const std::string& source)
{
    std::string out;
    std::set<std::string> moved;
    int32_t depth = 0;
    // Annotations and template arguments ("vector<float, 4>") at file scope: '<' before any '=' of a statement.
    int32_t angles = 0;
    bool initialiser = false;
    bool statementStart = true;
    size_t i = 0;
    while (i < source.size())
    {
        const size_t skipped = SkipCommentOrString(source, i);
        if (skipped != i)
        {
            const size_t end = skipped == std::string::npos ? source.size() : skipped;
            out.append(source, i, end - i);
            i = end;
            continue;
        }
        const char c = source[i];
        if (c == '#' && statementStart)
        {
            size_t end = i;
            while (end < source.size() && source[end] != '\n')
                end = source[end] == '\\' && end + 1 < source.size() ? end + 2 : end + 1;
            out.append(source, i, end - i);
            i = end;
            continue;
        }
        if (depth == 0 && angles == 0 && statementStart && IsIdentifierChar(c))
        {
            IntegerGlobal global;
            if (ParseIntegerGlobal(source, i, moved, global))
            {
                for (const auto& [name, declarator] : global.declarators)
                {
                    out += std::string("cbuffer ") + kIntegerBlockPrefix + name + " { " + global.type + declarator +
                           "; } ";
                    moved.insert(name);
                }
                for (size_t k = i; k < global.end; ++k)
                {
                    if (source[k] == '\n')
                        out += '\n';
                }
                i = global.end + 1;
                continue;
            }
        }
        if (c == '{' || c == '(' || c == '[')
            ++depth;
        else if (c == '}' || c == ')' || c == ']')
            --depth;
        if (depth == 0)
        {
            if (c == '=' && angles == 0)
                initialiser = true;
            else if (c == '<' && !initialiser)
                ++angles;
            else if (c == '>' && angles > 0)
                --angles;
            else if ((c == ';' && angles == 0) || c == '}')
                initialiser = false;
        }
        if (std::isspace(static_cast<unsigned char>(c)) == 0)
            statementStart = depth == 0 && angles == 0 && (c == ';' || c == '}');
        out += c;
        ++i;
    }
    return out;
}

void ReplaceWord(std::string& text, const std::string& word, const std::string& replacement)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
    {
        const size_t end = at + word.size();
        if ((at > 0 && IsIdentifierChar(text[at - 1])) || (end < text.size() && IsIdentifierChar(text[end])))
        {
            at = end;
            continue;
        }
        text.replace(at, word.size(), replacement);
        at += replacement.size();
    }
}

// The built-in pixel position and face as a D3D9 program declared them. glslang keeps the declared type
// (float2 VPOS, float VFACE) on the built-in, which GLSL does not accept, so each use is replaced by an
// expression of that type. Rows already run top first (the device flips every target), so only the
// half-pixel centre goes; front faces are the clockwise ones, which the flip makes GL's front faces.
std::vector<std::pair<std::string, std::string>> Direct3D9PixelInputs(spvc_compiler compiler, spvc_resources resources)
{
    std::vector<std::pair<std::string, std::string>> reads;
    const spvc_reflected_builtin_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_builtin_resource_list_for_type(resources, SPVC_BUILTIN_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
    for (size_t i = 0; i < count; ++i)
    {
        const spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].value_type_id);
        const unsigned size = spvc_type_get_vector_size(type);
        if (list[i].builtin == SpvBuiltInFragCoord && size >= 1 && size <= 4)
        {
            static const char* const kPositions[] = {"(gl_FragCoord.x - 0.5)", "(gl_FragCoord.xy - vec2(0.5))",
                                                     "(gl_FragCoord.xyz - vec3(0.5, 0.5, 0.0))",
                                                     "(gl_FragCoord - vec4(0.5, 0.5, 0.0, 0.0))"};
            reads.emplace_back("gl_FragCoord", kPositions[size - 1]);
        }
        else if (list[i].builtin == SpvBuiltInFrontFacing && spvc_type_get_basetype(type) != SPVC_BASETYPE_BOOLEAN)
        {
            const std::string sign = "(gl_FrontFacing ? 1.0 : -1.0)";
            reads.emplace_back("gl_FrontFacing", size > 1 ? "vec" + std::to_string(size) + sign : sign);
        }
    }
    return reads;
}

void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

bool CompileToSpirv(qxShaderStage stage, const std::string& source, const qxHLSLTranslator::Defines& defines,
                    const qxHLSLTranslator::Includer& read, std::vector<uint32_t>& spirv, std::string& error)
{
    InitialiseOnce();
    const EShLanguage language = stage == qxShaderStage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(language);
    const char* const text = source.c_str();
    const int length = static_cast<int>(source.size());
    shader.setStringsWithLengths(&text, &length, 1);
    std::string preamble;
    for (const auto& [name, value] : defines)
        preamble += "#define " + name + " " + value + "\n";
    shader.setPreamble(preamble.c_str());
    shader.setEntryPoint("main");
    shader.setSourceEntryPoint("main");
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    shader.setEnvTargetHlslFunctionality1();
    const auto messages =
        static_cast<EShMessages>(EShMsgSpvRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgHlslLegalization);
    Includer includer(read);
    if (!shader.parse(GetDefaultResources(), 100, false, messages, includer))
    {
        error = shader.getInfoLog();
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages) || !program.mapIO())
    {
        error = program.getInfoLog();
        return false;
    }
    glslang::SpvOptions options;
    options.validate = false;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &options);
    return !spirv.empty();
}

int32_t SamplerType(spvc_compiler compiler, spvc_type_id type)
{
    switch (spvc_type_get_image_dimension(spvc_compiler_get_type_handle(compiler, type)))
    {
    case SpvDim1D:
        return 11;
    case SpvDim3D:
        return 13;
    case SpvDimCube:
        return 14;
    default:
        return 12;
    }
}

// Rewrites $Global to whole registers in member order and lists the members the program reads.
void LayOutConstants(spvc_compiler compiler, const spvc_reflected_resource& block, const char* floatArrayName,
                     qxTranslatedShader& out, std::string& warnings)
{
    const std::string blockName = spvc_compiler_get_name(compiler, block.base_type_id);
    const bool integers = blockName.rfind(kIntegerBlockPrefix, 0) == 0;
    const char* const arrayName = integers ? blockName.c_str() : floatArrayName;
    const spvc_type type = spvc_compiler_get_type_handle(compiler, block.base_type_id);
    const unsigned members = spvc_type_get_num_member_types(type);
    const spvc_buffer_range* ranges = nullptr;
    size_t rangeCount = 0;
    spvc_compiler_get_active_buffer_ranges(compiler, block.id, &ranges, &rangeCount);
    int32_t next = 0;
    for (unsigned m = 0; m < members; ++m)
    {
        const spvc_type_id memberTypeId = spvc_type_get_member_type(type, m);
        const spvc_type memberType = spvc_compiler_get_type_handle(compiler, memberTypeId);
        size_t size = 0;
        spvc_compiler_get_declared_struct_member_size(compiler, type, m, &size);
        const int32_t registers = static_cast<int32_t>((size + 15) / 16);
        const int32_t first = next;
        spvc_compiler_set_member_decoration(compiler, block.base_type_id, m, SpvDecorationOffset,
                                            static_cast<unsigned>(first * 16));
        next += registers;
        bool active = false;
        for (size_t r = 0; r < rangeCount; ++r)
            active = active || ranges[r].index == m;
        if (!active)
            continue;
        const char* const memberName = spvc_compiler_get_member_name(compiler, block.base_type_id, m);
        const spvc_basetype base = spvc_type_get_basetype(memberType);
        // Bools reach a block as unsigned words.
        const int32_t constantType = !integers ? 3 : base == SPVC_BASETYPE_UINT32 ? 1 : 2;
        const std::string uniform = integers ? blockName : std::string();
        if (integers ? base != SPVC_BASETYPE_UINT32 && base != SPVC_BASETYPE_INT32
                     : base != SPVC_BASETYPE_FP32 && base != SPVC_BASETYPE_STRUCT)
        {
            warnings += std::string("constant ") + memberName + " has a type no register holds and stays unset\n";
            continue;
        }
        const unsigned dimensions = spvc_type_get_num_array_dimensions(memberType);
        const unsigned elements =
            dimensions > 0 ? static_cast<unsigned>(spvc_type_get_array_dimension(memberType, 0)) : 1;
        if (dimensions == 0 || elements <= 1 || base == SPVC_BASETYPE_STRUCT)
        {
            out.constants.push_back({memberName, first, registers, constantType, uniform});
            continue;
        }
        unsigned stride = 16;
        spvc_compiler_type_struct_member_array_stride(compiler, type, m, &stride);
        const int32_t perElement = static_cast<int32_t>((stride + 15) / 16);
        for (unsigned e = 0; e < elements; ++e)
        {
            std::string name = memberName;
            if (e > 0)
                name.append("[").append(std::to_string(e)).append("]");
            out.constants.push_back(
                {name, first + static_cast<int32_t>(e) * perElement, perElement, constantType, uniform});
        }
    }
    if (!integers)
        out.registerCount = next;
    spvc_compiler_set_name(compiler, block.base_type_id, arrayName);
    spvc_compiler_flatten_buffer_block(compiler, block.id);
}

bool CrossCompile(qxShaderStage stage, const std::vector<uint32_t>& spirv, bool direct3D9Inputs,
                  qxTranslatedShader& out, std::string& error)
{
    spvc_context context = nullptr;
    if (spvc_context_create(&context) != SPVC_SUCCESS)
        return false;
    bool ok = false;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_resources resources = nullptr;
    if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) == SPVC_SUCCESS &&
        spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) ==
            SPVC_SUCCESS &&
        spvc_compiler_create_shader_resources(compiler, &resources) == SPVC_SUCCESS)
    {
        const bool vertex = stage == qxShaderStage::Vertex;
        const spvc_reflected_resource* list = nullptr;
        size_t count = 0;
        std::string warnings;
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
        for (size_t i = 0; i < count; ++i)
            LayOutConstants(compiler, list[i], vertex ? "vs_c" : "ps_c", out, warnings);

        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
        for (size_t i = 0; i < count; ++i)
        {
            const unsigned binding = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
            out.constants.push_back(
                {list[i].name, static_cast<int32_t>(binding), 1, SamplerType(compiler, list[i].base_type_id), ""});
            spvc_compiler_set_name(compiler, list[i].id, (std::string("s").append(std::to_string(binding))).c_str());
            spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationBinding);
        }

        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
        for (size_t i = 0; i < count; ++i)
        {
            const std::string semantic =
                Normalised(spvc_compiler_get_decoration_string(compiler, list[i].id, SpvDecorationUserSemantic));
            if (vertex)
            {
                const int32_t location = SemanticAttributeLocation(semantic);
                spvc_compiler_set_name(compiler, list[i].id, ("a_" + semantic).c_str());
                // Inputs the device never feeds read from a location no declaration uses.
                spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationLocation,
                                             static_cast<unsigned>(location >= 0 ? location : 15));
            }
            else
            {
                spvc_compiler_set_name(compiler, list[i].id, ("v_" + semantic).c_str());
                spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationLocation);
            }
        }
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
        for (size_t i = 0; i < count; ++i)
        {
            const std::string semantic =
                Normalised(spvc_compiler_get_decoration_string(compiler, list[i].id, SpvDecorationUserSemantic));
            if (vertex && semantic == "POSITION0")
                spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationBuiltIn, SpvBuiltInPosition);
            else if (vertex && semantic == "PSIZE0")
                spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationBuiltIn, SpvBuiltInPointSize);
            else if (vertex)
            {
                spvc_compiler_set_name(compiler, list[i].id, ("v_" + semantic).c_str());
                spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationLocation);
            }
            else if (semantic.rfind("DEPTH", 0) == 0)
            {
                spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationBuiltIn, SpvBuiltInFragDepth);
                out.writesDepth = true;
            }
            else
            {
                const SplitSemantic split = Split(semantic.c_str());
                spvc_compiler_set_name(compiler, list[i].id,
                                       (std::string("qx_Color").append(std::to_string(split.index))).c_str());
                spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationLocation,
                                             static_cast<unsigned>(split.index));
            }
        }

        const auto inputReads = direct3D9Inputs ? Direct3D9PixelInputs(compiler, resources)
                                                : std::vector<std::pair<std::string, std::string>>();
        spvc_compiler_options options = nullptr;
        spvc_compiler_create_compiler_options(compiler, &options);
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
        spvc_compiler_install_compiler_options(compiler, options);
        const char* text = nullptr;
        if (spvc_compiler_compile(compiler, &text) == SPVC_SUCCESS && text != nullptr)
        {
            out.glsl = text;
            for (const auto& [word, replacement] : inputReads)
                ReplaceWord(out.glsl, word, replacement);
            ok = true;
        }
        else
        {
            error = spvc_context_get_last_error_string(context);
        }
        out.warnings = warnings;
    }
    else
    {
        error = spvc_context_get_last_error_string(context);
    }
    spvc_context_destroy(context);
    return ok;
}

// The GLSL text as the device links it: no version line (the device gives its own), `main` renamed so
// that the linker's wrapper runs around it, and varyings turned into globals the wrapper copies.
void Reshape(qxShaderStage stage, qxTranslatedShader& out)
{
    const std::string storage = stage == qxShaderStage::Vertex ? "out " : "in ";
    std::string result;
    size_t start = 0;
    while (start < out.glsl.size())
    {
        size_t end = out.glsl.find('\n', start);
        end = end == std::string::npos ? out.glsl.size() : end + 1;
        std::string line = out.glsl.substr(start, end - start);
        start = end;
        if (line.rfind("#version", 0) == 0)
            continue;
        if (line.rfind("void main()", 0) == 0)
            line = "void qx_main()" + line.substr(11);
        // "[qualifiers ]out vec2 v_TEXCOORD0;" becomes "vec2 v_TEXCOORD0;"
        const size_t name = line.find(" v_");
        const size_t at = line.find(storage);
        if (line.find('(') == std::string::npos && name != std::string::npos && at != std::string::npos && at < name &&
            (at == 0 || line[at - 1] == ' '))
        {
            const size_t typeStart = at + storage.size();
            const std::string type = line.substr(typeStart, name - typeStart);
            const size_t semicolon = line.find(';', name);
            if (type.find(' ') == std::string::npos && semicolon != std::string::npos)
            {
                const std::string semantic = line.substr(name + 3, semicolon - name - 3);
                out.varyings.push_back({semantic, type});
                line = type + " v_" + semantic + ";\n";
            }
        }
        result += line;
    }
    out.glsl = result;
}

} // namespace

int32_t SemanticAttributeLocation(const std::string& semantic)
{
    const SplitSemantic split = Split(semantic.c_str());
    const auto single = [&](int32_t location) { return split.index == 0 ? location : -1; };
    if (split.base == "POSITION")
        return single(0);
    if (split.base == "BLENDWEIGHT")
        return single(1);
    if (split.base == "BLENDINDICES")
        return single(2);
    if (split.base == "NORMAL")
        return single(3);
    if (split.base == "COLOR")
        return split.index < 2 ? 4 + split.index : -1;
    if (split.base == "TANGENT")
        return single(6);
    if (split.base == "BINORMAL")
        return single(7);
    if (split.base == "TEXCOORD")
        return split.index < 8 ? 8 + split.index : -1;
    return -1;
}

std::shared_ptr<const qxTranslatedShader> qxHLSLTranslator::TranslateUncached(qxShaderStage stage,
                                                                              const std::string& source,
                                                                              const Defines& defines,
                                                                              const Includer& includer,
                                                                              std::string& error)
{
    error.clear();
    std::string text = MoveIntegerGlobals(source);
    const bool direct3D9Inputs = stage == qxShaderStage::Pixel && RenameDirect3D9PixelInputs(text);
    std::vector<uint32_t> spirv;
    if (!CompileToSpirv(stage, text, defines, includer, spirv, error))
        return nullptr;
    auto shader = std::make_shared<qxTranslatedShader>();
    if (!CrossCompile(stage, spirv, direct3D9Inputs, *shader, error))
        return nullptr;
    Reshape(stage, *shader);
    return shader;
}

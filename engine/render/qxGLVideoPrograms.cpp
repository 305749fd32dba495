// qxGLVideo: GPU programs and their constants. Programs are built with the device's preludes; float constants
// live in register banks that programs take as uniform arrays, sending only the registers that changed, and bool
// and int constants in integer uniforms kept by name.
#include "render/qxGLVideo.h"

#include "base/qxLog.h"
#include "render/qxGLVideoInternal.h"
#include "render/qxShaderParams.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Every program gets this ahead of its own source. Vertex programs pass their clip-space position through
// qx_FixClip, which moves pixel centres onto integer coordinates, maps depth 0..1 onto GL's -1..1 and
// turns the picture upside down so that row 0 of every target is its top row.
const char* const kVertexPrelude = R"(#version 330 core
uniform vec4 qx_ClipFix;
vec4 qx_FixClip(vec4 p)
{
    p.xy += qx_ClipFix.xy * p.w;
    p.y = -p.y;
    p.z = p.z * 2.0 - p.w;
    return p;
}
#line 1
)";
// Core GL has no alpha test: fragment programs end with qx_AlphaTest on their output alpha, which applies
// the alpha-test render states as Direct3D compares them, on 8-bit values.
const char* const kFragmentPrelude = R"(#version 330 core
uniform vec2 qx_AlphaTestState;
void qx_AlphaTest(float alpha)
{
    int function = int(qx_AlphaTestState.x);
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    float reference = qx_AlphaTestState.y;
    bool pass = function <= 0 || function == 8 || (function == 2 && a < reference) ||
                (function == 3 && a == reference) || (function == 4 && a <= reference) ||
                (function == 5 && a > reference) || (function == 6 && a != reference) ||
                (function == 7 && a >= reference);
    if (!pass)
        discard;
}
#line 1
)";

uint32_t CompileShader(GLenum stage, const char* prelude, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    const char* const parts[] = {prelude, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
        LogWarning("GLVideo: Program does not compile: %s", qxString(text));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The size of a uniform array the program declares (0 when it declares none).
int32_t UniformArraySize(GLuint program, const char* name)
{
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char text[64] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(text), nullptr, &size, &type, text);
        const size_t length = std::strlen(name);
        if (std::strncmp(text, name, length) == 0 && (text[length] == 0 || text[length] == '['))
            return size;
    }
    return 0;
}

} // namespace

uint32_t LinkProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexPrelude, vertexSource);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentPrelude, fragmentSource);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0)
    {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE)
        {
            char text[1024] = {};
            glGetProgramInfoLog(program, sizeof(text), nullptr, text);
            LogWarning("GLVideo: Program does not link: %s", qxString(text));
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex != 0)
        glDeleteShader(vertex);
    if (fragment != 0)
        glDeleteShader(fragment);
    return program;
}

void qxGLVideo::SetConstants(ConstantBank& bank, int32_t first, int32_t count, const qxShaderParam* param,
                             const void* data, int32_t bytes)
{
    const int32_t registers = static_cast<int32_t>(bank.trackedParam.size());
    if (data == nullptr || first < 0 || count <= 0 || count > registers - first)
        return;
    const size_t head = static_cast<size_t>(first);
    const size_t tail = static_cast<size_t>(first + count - 1);
    if (param != nullptr && bank.trackedParam[head] == param && bank.trackedParam[tail] == param &&
        bank.trackedChange[head] == param->changeCount && bank.trackedChange[tail] == param->changeCount)
        return;
    for (size_t r = head; r <= tail; ++r)
    {
        bank.trackedParam[r] = nullptr;
        bank.trackedChange[r] = 0;
    }
    bank.trackedParam[head] = bank.trackedParam[tail] = param;
    bank.trackedChange[head] = bank.trackedChange[tail] = param != nullptr ? param->changeCount : 0;
    const size_t length = static_cast<size_t>(std::clamp(bytes, 0, count * 16));
    float* const shadow = bank.shadow.data() + head * 4;
    if (std::memcmp(shadow, data, length) == 0)
    {
        ++m_stats.constantsSkipped;
        return;
    }
    std::memcpy(shadow, data, length);
    ++bank.generation;
    std::fill_n(bank.changed.begin() + static_cast<std::ptrdiff_t>(head), (length + 15) / 16, bank.generation);
    ++m_stats.constantsUploaded;
}

void qxGLVideo::SetVertexConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                                   int32_t bytes)
{
    SetConstants(m_vertexBank, first, count, param, data, bytes);
}

void qxGLVideo::SetPixelConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                                  int32_t bytes)
{
    SetConstants(m_pixelBank, first, count, param, data, bytes);
}

size_t qxGLVideo::IntegerValuesFor(std::string_view name)
{
    const auto found = m_integerNames.find(name);
    if (found != m_integerNames.end())
        return found->second;
    m_integers.emplace_back();
    m_integerNames.emplace(std::string(name), m_integers.size() - 1);
    return m_integers.size() - 1;
}

// The integer uniforms the translator gives bool and int constants, each tied to the device's values of its
// name, which grow here to the uniform's size so that uploads never need to.
std::vector<qxGLVideo::Program::IntegerUniform> qxGLVideo::FindIntegerUniforms(uint32_t program)
{
    std::vector<Program::IntegerUniform> list;
    GLint count = 0;
    GLint longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<char> text(static_cast<size_t>(std::max(longest, 1)) + 1, 0);
    for (GLint i = 0; i < count; ++i)
    {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(text.size()), &length, &size, &type,
                           text.data());
        std::string name(text.data(), static_cast<size_t>(length));
        if (name.rfind("qx_k_", 0) != 0 || (type != GL_INT_VEC4 && type != GL_UNSIGNED_INT_VEC4))
            continue;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            name.resize(name.size() - 3);
        const size_t values = IntegerValuesFor(name);
        std::vector<int32_t>& words = m_integers[values].words;
        words.resize(std::max(words.size(), static_cast<size_t>(size) * 4), 0);
        list.push_back({glGetUniformLocation(program, name.c_str()), values, size, type == GL_UNSIGNED_INT_VEC4});
    }
    return list;
}

void qxGLVideo::SetIntegerConstants(const char* uniform, int32_t first, int32_t count, const int32_t* words)
{
    if (uniform == nullptr || words == nullptr || first < 0 || count <= 0)
        return;
    IntegerValues& values = m_integers[IntegerValuesFor(uniform)];
    const size_t begin = static_cast<size_t>(first) * 4;
    const size_t end = begin + static_cast<size_t>(count) * 4;
    // Grows only the first time registers this far out are set, never once they have been.
    if (values.words.size() < end)
        values.words.resize(end, 0);
    if (std::equal(words, words + (end - begin), values.words.begin() + static_cast<std::ptrdiff_t>(begin)))
        return;
    std::copy(words, words + (end - begin), values.words.begin() + static_cast<std::ptrdiff_t>(begin));
    values.changed = ++m_integerGeneration;
}

uint32_t qxGLVideo::CreateProgram(const char* vertexSource, const char* fragmentSource)
{
    if (vertexSource == nullptr || fragmentSource == nullptr || !MakeCurrent())
        return 0;
    const GLuint name = LinkProgram(vertexSource, fragmentSource);
    if (name == 0)
        return 0;
    const auto constants = [name](const char* uniform, int32_t registers) {
        ConstantArray array;
        array.location = glGetUniformLocation(name, uniform);
        array.count = std::min(UniformArraySize(name, uniform), registers);
        // Drivers give an array's elements consecutive locations; a changed range is sent alone only where
        // the last element confirms it.
        if (array.location >= 0 && array.count > 0)
        {
            char last[32] = {};
            std::snprintf(last, sizeof(last), "%s[%d]", uniform, array.count - 1);
            array.consecutive = glGetUniformLocation(name, last) == array.location + array.count - 1;
        }
        return array;
    };
    Program program;
    program.name = name;
    program.vertexConstants = constants("vs_c", kVertexRegisters);
    program.pixelConstants = constants("ps_c", kPixelRegisters);
    program.clipFix = glGetUniformLocation(name, "qx_ClipFix");
    program.alphaTest = glGetUniformLocation(name, "qx_AlphaTestState");
    program.integers = FindIntegerUniforms(name);
    // Samplers are named after their stage: s0 .. s15.
    glUseProgram(name);
    for (int32_t stage = 0; stage < 16; ++stage)
    {
        char sampler[16] = {};
        std::snprintf(sampler, sizeof(sampler), "s%d", stage);
        const GLint location = glGetUniformLocation(name, sampler);
        if (location >= 0)
            glUniform1i(location, stage);
    }
    glUseProgram(0);
    m_appliedProgram = 0;
    m_programs.emplace(name, program);
    return name;
}

void qxGLVideo::DeleteProgram(uint32_t program)
{
    if (m_programs.erase(program) == 0 || !MakeCurrent())
        return;
    glDeleteProgram(program);
    if (m_program == program)
        m_program = 0;
    m_appliedProgram = 0;
}

void qxGLVideo::SetProgram(uint32_t program)
{
    m_program = program;
}

void qxGLVideo::ApplyProgram(Program& program)
{
    if (m_appliedProgram != program.name)
    {
        glUseProgram(program.name);
        m_appliedProgram = program.name;
    }
    // Half a pixel right and down, in clip units of the current viewport.
    const std::array<float, 2> clipFix{1.0f / static_cast<float>(std::max(1, m_viewportWidth)),
                                       -1.0f / static_cast<float>(std::max(1, m_viewportHeight))};
    if (program.clipFix >= 0 && clipFix != program.clipFixValue)
    {
        glUniform4f(program.clipFix, clipFix[0], clipFix[1], 0.0f, 0.0f);
        program.clipFixValue = clipFix;
    }
    const bool alphaTest = StateOr(m_renderStates, qxRsAlphaTestEnable, 0) != 0;
    const std::array<float, 2> alpha{alphaTest ? static_cast<float>(StateOr(m_renderStates, qxRsAlphaFunc, 8)) : 0.0f,
                                     static_cast<float>(StateOr(m_renderStates, qxRsAlphaRef, 0) & 255u)};
    if (program.alphaTest >= 0 && alpha != program.alphaTestValue)
    {
        glUniform2f(program.alphaTest, alpha[0], alpha[1]);
        program.alphaTestValue = alpha;
    }
    UploadConstants(program.vertexConstants, m_vertexBank);
    UploadConstants(program.pixelConstants, m_pixelBank);
    if (!program.integers.empty() && program.integerGeneration != m_integerGeneration)
    {
        for (const Program::IntegerUniform& uniform : program.integers)
        {
            // The values hold at least the uniform's registers since the program was made.
            const IntegerValues& values = m_integers[uniform.values];
            if (values.changed <= program.integerGeneration)
                continue;
            if (uniform.isUnsigned)
                glUniform4uiv(uniform.location, uniform.count, reinterpret_cast<const GLuint*>(values.words.data()));
            else
                glUniform4iv(uniform.location, uniform.count, values.words.data());
        }
        program.integerGeneration = m_integerGeneration;
    }
}

void qxGLVideo::UploadConstants(ConstantArray& array, const ConstantBank& bank)
{
    if (array.location < 0 || array.generation == bank.generation)
        return;
    const uint64_t seen = array.generation;
    array.generation = bank.generation;
    int32_t first = 0;
    int32_t last = array.count - 1;
    if (array.consecutive && seen >= bank.whole)
    {
        // Only the registers that changed since this program last took the bank.
        while (first <= last && bank.changed[static_cast<size_t>(first)] <= seen)
            ++first;
        while (last >= first && bank.changed[static_cast<size_t>(last)] <= seen)
            --last;
    }
    if (first <= last)
        glUniform4fv(array.location + first, last - first + 1, bank.shadow.data() + static_cast<size_t>(first) * 4);
}

// Compiles and links a vertex and fragment body as GLSL 3.30 with glslang, after stand-ins for the video
// device's preludes, so generated and translated programs are checked without a GL context.
#pragma once

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <mutex>
#include <string>

inline bool CheckGlslPair(const std::string& vertex, const std::string& fragment, std::string& log)
{
    // glslang needs this set-up once per process before it parses; call_once also covers callers
    // on several threads.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
    const std::string vertexText =
        "#version 330 core\nuniform vec4 qx_ClipFix;\nvec4 qx_FixClip(vec4 p) { return p + qx_ClipFix; }\n" + vertex;
    const std::string fragmentText = "#version 330 core\nuniform vec2 qx_AlphaTestState;\n"
                                     "void qx_AlphaTest(float a) { if (a < qx_AlphaTestState.y) discard; }\n" +
                                     fragment;
    glslang::TShader vs(EShLangVertex);
    glslang::TShader fs(EShLangFragment);
    // setStrings keeps the addresses it is given, so both the strings and these pointer variables
    // must live until parsing ends.
    const char* const vsText = vertexText.c_str();
    const char* const fsText = fragmentText.c_str();
    vs.setStrings(&vsText, 1);
    fs.setStrings(&fsText, 1);
    const auto messages = static_cast<EShMessages>(EShMsgDefault);
    if (!vs.parse(GetDefaultResources(), 330, ECoreProfile, false, false, messages))
    {
        log = std::string("vertex: ") + vs.getInfoLog() + "\n" + vertexText;
        return false;
    }
    if (!fs.parse(GetDefaultResources(), 330, ECoreProfile, false, false, messages))
    {
        log = std::string("fragment: ") + fs.getInfoLog() + "\n" + fragmentText;
        return false;
    }
    // Declared after the shaders, so it is destroyed before them; the program holds pointers to
    // both.
    glslang::TProgram program;
    program.addShader(&vs);
    program.addShader(&fs);
    if (!program.link(messages))
    {
        log = std::string("link: ") + program.getInfoLog();
        return false;
    }
    return true;
}

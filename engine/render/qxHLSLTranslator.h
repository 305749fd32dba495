// qxHLSLTranslator: HLSL programs of the Direct3D 9 era to GLSL 3.30 bodies the video device links, with
// the constant table a D3D compiler would report. The route is glslang's HLSL front end (DX9-compatible
// mode, semantics kept) to SPIR-V, then SPIRV-Cross to GLSL. Globals become `vec4 vs_c[]` / `vec4 ps_c[]`
// read by register, every global starting on a register of its own as D3D9 allots them; samplers are
// named s<register>; vertex inputs sit at the device's attribute location of their semantic, and
// varyings are named after their semantic so that separately translated pairs link. Bool and int globals
// have no place in the float registers: each becomes an integer uniform array of its own, set by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class qxShaderStage
{
    Vertex,
    Pixel,
};

struct qxTranslatedConstant
{
    std::string name; // a parameter name: "World", "WorldArray", "WorldArray[1]"
    int32_t firstRegister = 0;
    int32_t registerCount = 0;
    int32_t type = 3; // D3DXPARAMETER_TYPE: 1 bool, 2 int, 3 float, 11-14 samplers
    // Bool and int constants: the integer uniform array (4 words a register) that holds them, by name;
    // empty for constants in the float registers.
    std::string uniform;
};

// A varying by its semantic ("TEXCOORD0", "COLOR1") and its GLSL type in this stage ("vec2").
struct qxTranslatedVarying
{
    std::string semantic;
    std::string type;
};

struct qxTranslatedShader
{
    // Declarations and `void qx_main()`; varyings are plain globals named v_<semantic> that the linker's
    // wrapper copies from or to the interface variables qx_v_<semantic> (always vec4).
    std::string glsl;
    std::vector<qxTranslatedConstant> constants;
    std::vector<qxTranslatedVarying> varyings; // vertex outputs or pixel inputs
    int32_t registerCount = 0;
    bool writesDepth = false;
    // Lines worth logging about a program that did translate (constants it cannot feed).
    std::string warnings;
};

class qxHLSLTranslator
{
  public:
    // Fills `content` with an included file; false when it cannot be found (the include then reads as
    // empty and the compile goes on).
    using Includer = std::function<bool(const std::string& name, std::string& content)>;
    using Defines = std::vector<std::pair<std::string, std::string>>;

    // Null with the compiler's message in `error` when the source does not translate. This is the translation
    // itself, in this process and without a cache; the game reaches it through qxShaderTranslator, which keeps
    // results and runs it in the shader helper process.
    static std::shared_ptr<const qxTranslatedShader> TranslateUncached(qxShaderStage stage, const std::string& source,
                                                                       const Defines& defines, const Includer& includer,
                                                                       std::string& error);
};

// The device's attribute location of a vertex input semantic ("POSITION", "TEXCOORD3"); -1 when none.
int32_t SemanticAttributeLocation(const std::string& semantic);

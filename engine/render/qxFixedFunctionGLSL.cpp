// Fixed-function emulation: the generators. Lights other than directional ones get no position, range or
// attenuation from the descriptions, so they contribute nothing here.
#include "render/qxFixedFunctionGLSL.h"

#include "render/qxLightingProgram.h"
#include "render/qxTextureStageProgram.h"

#include <algorithm>
#include <string>

namespace
{

// Writes GLSL text for a vertex side from a lighting description and for a pixel side from a
// texture-stage description. Small helpers return expressions as strings, and the two generators
// paste them into statements inside qx_main. The sides meet through the v_ globals: each one
// declared in the text is also listed in out.varyings with the same type and without the prefix,
// so text and list must change together. Vertex parameters are read from the vs_c array by
// register number, so new values need no new text.
std::string Register(int32_t index)
{
    return "vs_c[" + std::to_string(index) + "]";
}

std::string Matrix(int32_t first)
{
    // GLSL builds a mat4 from columns, so register first + j is column j, and component j of v * M
    // is the dot product of v with that register.
    return "mat4(" + Register(first) + ", " + Register(first + 1) + ", " + Register(first + 2) + ", " +
           Register(first + 3) + ")";
}

// A texture-stage argument (D3DTA_ value with its modifiers) as a GLSL expression.
std::string Argument(int32_t argument, const std::string& texel)
{
    std::string value;
    // The low four bits choose the source and the higher bits modify it. For stage 0, 0x32 becomes
    // (vec4(1.0) - (texel0).aaaa).
    switch (argument & 0xF)
    {
    case 0:
        value = "v_COLOR0";
        break;
    case 1:
        value = "current";
        break;
    case 2:
        value = texel;
        break;
    case 3:
        value = "vec4(1.0)"; // the texture factor is always white
        break;
    case 4:
        value = "v_COLOR1";
        break;
    case 5:
        value = "temp";
        break;
    default:
        // A selector outside the table reads as zero instead of failing.
        value = "vec4(0.0)";
        break;
    }
    if ((argument & 0x20) != 0)
        value = "(" + value + ").aaaa";
    if ((argument & 0x10) != 0)
        value = "(vec4(1.0) - " + value + ")";
    return value;
}

// A D3DTOP_ operation over the three arguments; an empty string for an operation that ends the cascade.
std::string Operation(int32_t operation, const std::string& a0, const std::string& a1, const std::string& a2)
{
    // The expressions come back without outer brackets, so the caller must wrap them before taking
    // .rgb or .a.
    switch (operation)
    {
    case 2:
        return a1;
    case 3:
        return a2;
    case 4:
        return a1 + " * " + a2;
    case 5:
        return "2.0 * " + a1 + " * " + a2;
    case 6:
        return "4.0 * " + a1 + " * " + a2;
    case 7:
        return a1 + " + " + a2;
    case 8:
        // The bias lets the second argument darken as well as brighten: 0.75 with 0.25 gives 0.5.
        return a1 + " + " + a2 + " - vec4(0.5)";
    case 9:
        return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case 10:
        return a1 + " - " + a2;
    case 11:
        // For inputs in 0..1 this sum cannot pass 1: 0.5 with 0.5 gives 0.75.
        return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case 24:
        // Both colours are unpacked from 0..1 to -1..1 before the dot product, which then fills
        // all four components. Two colours of (0.5, 0.5, 1) give 1.
        return "vec4(dot(" + a1 + ".rgb * 2.0 - 1.0, " + a2 + ".rgb * 2.0 - 1.0))";
    case 25:
        return a0 + " + " + a1 + " * " + a2;
    case 26:
        // The first argument is the blend weight: 0.25 takes a quarter of a1 and three quarters of
        // a2.
        return a0 + " * " + a1 + " + (vec4(1.0) - " + a0 + ") * " + a2;
    default:
        return "";
    }
}

} // namespace

qxTranslatedShader GenerateFixedVertexShader(const qxLightingProgram& program, const int32_t* textureTransforms)
{
    qxTranslatedShader out;
    out.registerCount = qxFixedRegisterCount;
    // Eight is also the number of texture coordinate inputs and of texture matrices, which fill
    // registers 50 to 81.
    const int32_t stages = std::min<int32_t>(static_cast<int32_t>(program.stages.size()), 8);
    std::string& s = out.glsl;
    s += "uniform vec4 vs_c[" + std::to_string(qxFixedRegisterCount) + "];\n";
    s += "layout(location = 0) in vec4 a_POSITION0;\n";
    s += "layout(location = 3) in vec3 a_NORMAL0;\n";
    s += "layout(location = 4) in vec4 a_COLOR0;\n";
    s += "layout(location = 5) in vec4 a_COLOR1;\n";
    // All eight inputs are declared whatever the stage count, because any stage may name any of
    // the sets.
    for (int32_t i = 0; i < 8; ++i)
        s += "layout(location = " + std::to_string(8 + i) + ") in vec4 a_TEXCOORD" + std::to_string(i) + ";\n";
    s += "vec4 v_COLOR0;\nvec4 v_COLOR1;\n";
    out.varyings.push_back({"COLOR0", "vec4"});
    out.varyings.push_back({"COLOR1", "vec4"});
    for (int32_t i = 0; i < stages; ++i)
    {
        s += "vec4 v_TEXCOORD" + std::to_string(i) + ";\n";
        out.varyings.push_back({"TEXCOORD" + std::to_string(i), "vec4"});
    }
    if (program.fog)
    {
        s += "vec4 v_FOG0;\nvec4 v_FOGCOLOR0;\n";
        out.varyings.push_back({"FOG0", "vec4"});
        out.varyings.push_back({"FOGCOLOR0", "vec4"});
    }
    s += "void qx_main()\n{\n";
    s += "    mat4 worldView = " + Matrix(qxFixedView) + " * " + Matrix(qxFixedWorld) + ";\n";
    // Row vectors times D3D matrices, as the HLSL programs compute them.
    s += "    vec4 viewPosition = vec4(a_POSITION0.xyz, 1.0) * " + Matrix(qxFixedWorld) + " * " + Matrix(qxFixedView) +
         ";\n";
    s += "    gl_Position = viewPosition * " + Matrix(qxFixedProj) + ";\n";
    // The normal goes through the upper 3x3 part as it is, so a uniform world scale of 2 doubles
    // its length and with it the lambert term.
    s += "    mat3 normalMatrix = mat3(" + Matrix(qxFixedWorld) + " * " + Matrix(qxFixedView) + ");\n";
    s += "    vec3 normal = a_NORMAL0 * normalMatrix;\n";
    // An unfed colour reads -1, and real alpha values start at 0; the threshold lies halfway
    // between.
    s += "    bool hasDiffuse = a_COLOR0.a > -0.5;\n";
    s += "    bool hasSpecular = a_COLOR1.a > -0.5;\n";
    if (program.lighting)
    {
        s += "    vec4 diffuseColour = hasDiffuse ? a_COLOR0 : " + Register(qxFixedMaterialDiffuse) + ";\n";
        s += "    vec4 specularColour = hasSpecular ? a_COLOR1 : " + Register(qxFixedMaterialSpecular) + ";\n";
        s += "    vec3 ambient = vec3(0.0);\n    vec3 diffuse = vec3(0.0);\n    vec3 specular = vec3(0.0);\n";
        s += "    vec3 toEye = -normalize(viewPosition.xyz);\n";
        // Eight lights of four registers fill 18 to 49, right up to the texture matrices at 50.
        const int32_t lights = std::min<int32_t>(static_cast<int32_t>(program.lights.size()), 8);
        for (int32_t i = 0; i < lights; ++i)
        {
            const int32_t base = qxFixedLights + 4 * i;
            // Ambient is added before the type test, so a light of another type still gives its
            // ambient term and misses only diffuse and specular.
            s += "    ambient += " + Register(base + 2) + ".rgb;\n";
            // Type 3 is Direct3D's directional light.
            if (program.lights[static_cast<size_t>(i)].type != 3)
                continue;
            // Each light gets its own GLSL block, so the local names can repeat.
            s += "    {\n";
            // The register holds the direction of travel in world space. A w of 0 keeps the view's
            // translation out, and the minus turns the vector towards the light.
            s += "        vec3 toLight = normalize(-(vec4(" + Register(base + 3) + ".xyz, 0.0) * " +
                 Matrix(qxFixedView) + ").xyz);\n";
            s += "        float lambert = max(dot(normal, toLight), 0.0);\n";
            s += "        diffuse += " + Register(base) + ".rgb * lambert;\n";
            if (program.specular)
            {
                s += "        vec3 halfway = normalize(toLight + toEye);\n";
                // The test on lambert keeps highlights off surfaces that face away from the light.
                s += "        float facing = lambert > 0.0 ? pow(max(dot(normal, halfway), 0.0), " +
                     Register(qxFixedMaterialPower) + ".x) : 0.0;\n";
                s += "        specular += " + Register(base + 1) + ".rgb * facing;\n";
            }
            s += "    }\n";
        }
        // Alpha comes from the diffuse colour alone; lights do not change it.
        s += "    v_COLOR0 = clamp(vec4(ambient * " + Register(qxFixedMaterialAmbient) +
             ".rgb + diffuse * diffuseColour.rgb, diffuseColour.a), 0.0, 1.0);\n";
        s += "    v_COLOR1 = clamp(vec4(specular * specularColour.rgb, 0.0), 0.0, 1.0);\n";
    }
    else
    {
        // Without lighting, a missing diffuse colour becomes white and a missing specular one
        // black, so neither alters the texture stages' usual products and sums.
        s += "    v_COLOR0 = hasDiffuse ? a_COLOR0 : vec4(1.0);\n";
        s += "    v_COLOR1 = hasSpecular ? a_COLOR1 : vec4(0.0);\n";
    }
    for (int32_t i = 0; i < stages; ++i)
    {
        const qxFixedCoordStage& stage = program.stages[static_cast<size_t>(i)];
        // The low 16 bits name a coordinate set and the high bits a generated source. 0x20001
        // selects the view position, and its set number 1 goes unused.
        const int32_t index = std::clamp(stage.texCoordSource & 0xFFFF, 0, 7);
        std::string coords;
        switch (stage.texCoordSource & 0xFFFF0000)
        {
        case 0x10000:
            coords = "vec4(normal, 1.0)";
            break;
        case 0x20000:
            coords = "vec4(viewPosition.xyz, 1.0)";
            break;
        case 0x30000:
            coords = "vec4(reflect(normalize(viewPosition.xyz), normalize(normal)), 1.0)";
            break;
        case 0x40000:
            // The reflection's x and y are moved from -1..1 into the 0..1 range of a texture.
            coords = "vec4(reflect(normalize(viewPosition.xyz), normalize(normal)).xy * 0.5 + 0.5, 0.0, 1.0)";
            break;
        default:
            coords = "a_TEXCOORD" + std::to_string(index);
            break;
        }
        // The array covers stages 0 to 3 only; later stages go untransformed.
        const int32_t flags = i < 4 ? textureTransforms[i] : 0;
        // The matrix belongs to the stage, not to the coordinate set: stage 2 uses registers 58 to
        // 61.
        if ((flags & 0xFF) != 0)
            coords = "(" + coords + " * " + Matrix(qxFixedTextureMatrices + 4 * i) + ")";
        if ((flags & 0x100) != 0)
        {
            // Projected coordinates divide by their last transformed component.
            const int32_t last = std::clamp(flags & 0xFF, 1, 4) - 1;
            const char* const component[] = {"x", "y", "z", "w"};
            coords = "(" + coords + " / " + coords + "." + component[last] + ")";
        }
        s += "    v_TEXCOORD" + std::to_string(i) + " = " + coords + ";\n";
    }
    if (program.fog)
    {
        s += "    vec4 fogRange = " + Register(qxFixedFogRange) + ";\n";
        // The factor is 1 at the start distance and 0 at the end: a range of 1 to 10000 gives 0.5
        // at depth 5000.5. The lower limit on the divisor avoids a division by zero when both ends
        // are equal.
        s +=
            "    v_FOG0 = vec4(clamp((fogRange.y - viewPosition.z) / max(fogRange.y - fogRange.x, 1e-6), 0.0, 1.0));\n";
        s += "    v_FOGCOLOR0 = " + Register(qxFixedFogColor) + ";\n";
    }
    s += "}\n";
    return out;
}

qxTranslatedShader GenerateFixedPixelShader(const qxTextureStageProgram& program, uint32_t cubeStages)
{
    qxTranslatedShader out;
    std::string& s = out.glsl;
    const int32_t stages = std::min<int32_t>(static_cast<int32_t>(program.stages.size()), 8);
    s += "vec4 v_COLOR0;\nvec4 v_COLOR1;\n";
    out.varyings.push_back({"COLOR0", "vec4"});
    out.varyings.push_back({"COLOR1", "vec4"});
    // Stage statements collect here while the loop adds file-scope declarations to s; they join
    // once qx_main is opened.
    std::string body;
    for (int32_t i = 0; i < stages; ++i)
    {
        const qxTextureStage& stage = program.stages[static_cast<size_t>(i)];
        // Disable, or an operation outside the table, ends the cascade.
        if (Operation(stage.colorOp, "a", "b", "c").empty())
            break;
        // From here the stage is known to run, so a stage that ends the cascade leaves no sampler,
        // varying or constant behind.
        const std::string n = std::to_string(i);
        // A mask of 5 makes stages 0 and 2 cube maps.
        const bool cube = (cubeStages >> i & 1u) != 0;
        s += std::string("uniform ") + (cube ? "samplerCube" : "sampler2D") + " s" + n + ";\n";
        s += "vec4 v_TEXCOORD" + n + ";\n";
        out.varyings.push_back({"TEXCOORD" + n, "vec4"});
        out.constants.push_back({"", i, 1, cube ? 14 : 12, ""});
        const std::string texel = "texel" + n;
        body += "    vec4 " + texel + " = texture(s" + n + ", v_TEXCOORD" + n + (cube ? ".xyz" : ".xy") + ");\n";
        const std::string rgb = Operation(stage.colorOp, Argument(stage.colorArg0, texel),
                                          Argument(stage.colorArg1, texel), Argument(stage.colorArg2, texel));
        const std::string alpha = Operation(stage.alphaOp, Argument(stage.alphaArg0, texel),
                                            Argument(stage.alphaArg1, texel), Argument(stage.alphaArg2, texel));
        // Only current reaches the output; a result sent to temp counts only if a later stage
        // reads it.
        const std::string target = (stage.resultArg & 0xF) == 5 ? "temp" : "current";
        // Clamping at every stage means the next one starts from 0..1, even after a doubled or
        // quadrupled product.
        body += "    " + target + ".rgb = clamp((" + rgb + ").rgb, 0.0, 1.0);\n";
        // An alpha operation outside the table keeps the target's alpha and, unlike a colour one,
        // does not end the cascade.
        if (!alpha.empty())
            body += "    " + target + ".a = clamp((" + alpha + ").a, 0.0, 1.0);\n";
    }
    s += "layout(location = 0) out vec4 qx_Color0;\n";
    // The cascade starts from the vertex colour, so a description without active stages outputs
    // v_COLOR0 unchanged.
    s += "void qx_main()\n{\n    vec4 current = v_COLOR0;\n    vec4 temp = vec4(0.0);\n" + body;
    s += "    qx_Color0 = current;\n}\n";
    return out;
}

// qxProgramLinker: wrappers around the two sides' qx_main.
#include "render/qxProgramLinker.h"

#include <algorithm>

namespace
{

// Joins two separately translated shader sides into a pair of GLSL bodies that agree on their
// interface. Each side keeps its own code with qx_main as its entry, and gets appended
// declarations and a main that calls it. On the vertex side main copies the v_ variables out after
// qx_main; on the pixel side it fills them before. Widen and Narrow are the two ends of that
// crossing, so their naming and component order must match.
bool Has(const std::vector<qxTranslatedVarying>& list, const std::string& semantic)
{
    return std::any_of(list.begin(), list.end(), [&](const qxTranslatedVarying& v) { return v.semantic == semantic; });
}

// The vertex side's value widened to the vec4 that crosses; empty for a type that does not cross.
std::string Widen(const qxTranslatedVarying& varying)
{
    const std::string name = "v_" + varying.semantic;
    if (varying.type == "float")
        return "vec4(" + name + ", 0.0, 0.0, 1.0)";
    if (varying.type == "vec2")
        return "vec4(" + name + ", 0.0, 1.0)";
    if (varying.type == "vec3")
        return "vec4(" + name + ", 1.0)";
    if (varying.type == "vec4")
        return name;
    return "";
}

// The crossing vec4 narrowed to the pixel side's type.
std::string Narrow(const qxTranslatedVarying& varying)
{
    std::string value = "qx_v_" + varying.semantic;
    // This tests for a prefix: COLOR0 and COLOR1 are clamped, FOGCOLOR0 is not.
    if (varying.semantic.rfind("COLOR", 0) == 0)
        value = "clamp(" + value + ", 0.0, 1.0)";
    if (varying.type == "float")
        return value + ".x";
    if (varying.type == "vec2")
        return value + ".xy";
    if (varying.type == "vec3")
        return value + ".xyz";
    if (varying.type == "vec4")
        return value;
    return "";
}

} // namespace

qxLinkedSources LinkProgramSources(const qxTranslatedShader& vertex, const qxTranslatedShader& pixel)
{
    qxLinkedSources out;
    // Both are required because the blend at the end reads the factor from one and the colour from
    // the other.
    const bool fog = Has(vertex.varyings, "FOG0") && Has(vertex.varyings, "FOGCOLOR0");

    std::string crossing;
    std::string copies;
    for (const qxTranslatedVarying& varying : vertex.varyings)
    {
        const std::string value = Widen(varying);
        if (value.empty())
            continue;
        crossing += "out vec4 qx_v_" + varying.semantic + ";\n";
        copies += "    qx_v_" + varying.semantic + " = " + value + ";\n";
    }
    for (const qxTranslatedVarying& varying : pixel.varyings)
    {
        // The loop above handles the semantics the vertex side has; declaring one again would be a
        // duplicate.
        if (Has(vertex.varyings, varying.semantic))
            continue;
        crossing += "out vec4 qx_v_" + varying.semantic + ";\n";
        copies += "    qx_v_" + varying.semantic + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    }
    // The position is corrected last because qx_main has to write gl_Position first.
    out.vertex = vertex.glsl + crossing + "void main()\n{\n    qx_main();\n" + copies +
                 "    gl_Position = qx_FixClip(gl_Position);\n}\n";

    std::string inputs;
    std::string reads;
    for (const qxTranslatedVarying& varying : pixel.varyings)
    {
        const std::string value = Narrow(varying);
        if (value.empty())
            continue;
        inputs += "in vec4 qx_v_" + varying.semantic + ";\n";
        reads += "    v_" + varying.semantic + " = " + value + ";\n";
    }
    if (fog)
    {
        for (const char* semantic : {"FOG0", "FOGCOLOR0"})
        {
            // A pixel side that reads fog itself already has the input declared.
            if (!Has(pixel.varyings, semantic))
                inputs += std::string("in vec4 qx_v_") + semantic + ";\n";
        }
    }
    // Blending and the alpha test name qx_Color0, so they are added only when the pixel code
    // mentions it.
    const bool colour = pixel.glsl.find("qx_Color0") != std::string::npos;
    std::string after;
    // A factor of 1 keeps the shader's colour, 0 gives pure fog, and 0.25 keeps a quarter. Only
    // rgb changes, so the alpha test that follows still sees the shader's own alpha.
    if (colour && fog)
        after += "    qx_Color0.rgb = mix(qx_v_FOGCOLOR0.rgb, qx_Color0.rgb, qx_v_FOG0.x);\n";
    if (colour)
        after += "    qx_AlphaTest(qx_Color0.a);\n";
    out.pixel = pixel.glsl + inputs + "void main()\n{\n" + reads + "    qx_main();\n" + after + "}\n";
    return out;
}

// qxProgramLinker: the GLSL the device links for one vertex side and one pixel side, each translated HLSL
// or generated fixed-function code. Every varying crosses as a vec4 named after its semantic, so sides
// compiled apart match; a varying the pixel side reads and the vertex side never writes reads (0, 0, 0, 1)
// as Direct3D 9 gave it, where GL would refuse to link. Colour varyings are clamped as D3D9 interpolated
// them. When the vertex side is fixed-function with fog, the fog reaches any pixel side.
#pragma once

#include "render/qxHLSLTranslator.h"

#include <string>

struct qxLinkedSources
{
    std::string vertex;
    std::string pixel;
};

// The bodies the device compiles after its own prelude (version line, qx_FixClip, qx_AlphaTest).
qxLinkedSources LinkProgramSources(const qxTranslatedShader& vertex, const qxTranslatedShader& pixel);

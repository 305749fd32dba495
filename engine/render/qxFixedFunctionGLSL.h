// Fixed-function emulation: GLSL generated from a lighting description (vertex side) and a texture-stage
// description (pixel side), in the same shape as translated HLSL so that any vertex side pairs with any
// pixel side. Direct3D 9 defaults the data never sets are reproduced: no global ambient, vertex colours
// replace the material's diffuse and specular when the vertex has them, a local viewer, normals not
// renormalised, and linear fog from view-space depth.
#pragma once

#include "render/qxHLSLTranslator.h"

#include <cstdint>

class qxLightingProgram;
class qxTextureStageProgram;

// Vertex registers the lighting program fills (4 floats each).
enum : int32_t
{
    qxFixedWorld = 0,
    qxFixedView = 4,
    qxFixedProj = 8,
    qxFixedMaterialAmbient = 12,
    qxFixedMaterialDiffuse = 13,
    qxFixedMaterialSpecular = 14,
    qxFixedMaterialPower = 15, // x: the specular power
    qxFixedFogColor = 16,
    qxFixedFogRange = 17,        // x start, y end
    qxFixedLights = 18,          // per light: diffuse, specular, ambient, direction of travel (4 registers)
    qxFixedTextureMatrices = 50, // per stage, 4 registers
    qxFixedRegisterCount = 82,
};

// A vertex the declaration gives no colour reads this value (the device's default for an unfed colour
// attribute), which tells the emulation to take the material's colour instead.
inline constexpr float qxNoVertexColour = -1.0f;

// `textureTransforms` holds the fragment's D3DTSS_TEXTURETRANSFORMFLAGS of stages 0-3.
qxTranslatedShader GenerateFixedVertexShader(const qxLightingProgram& program, const int32_t* textureTransforms);
// `cubeStages` has bit i set when stage i samples a cube map.
qxTranslatedShader GenerateFixedPixelShader(const qxTextureStageProgram& program, uint32_t cubeStages);

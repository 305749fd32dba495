// qxVertexProgram and qxPixelProgram: the two sides of a material fragment's draw, shared between every
// definition that names the same file with the same macros. HLSL files and fixed-function descriptions
// both implement them; the program caches own them and count the fragments that hold them.
#pragma once

#include "qxString.h"

#include <cstdint>
#include <vector>

// A macro a technique's HLSL programs are compiled with.
struct qxShaderDefine
{
    qxString name;
    qxString value;

    friend bool operator==(const qxShaderDefine& a, const qxShaderDefine& b)
    {
        return a.name == b.name && a.value == b.value;
    }
};

// D3DXPARAMETER_TYPE values of the constants the programs read.
enum : int32_t
{
    qxParamTypeFloat = 3,
    qxParamTypeSampler1D = 11,
    qxParamTypeSampler2D = 12,
    qxParamTypeSampler3D = 13,
    qxParamTypeSamplerCube = 14,
};

class qxVertexProgram
{
  public:
    virtual ~qxVertexProgram() = default;

    qxString name;
    std::vector<qxShaderDefine> defines;
    int32_t references = 0;
};

class qxPixelProgram
{
  public:
    virtual ~qxPixelProgram() = default;

    qxString name;
    std::vector<qxShaderDefine> defines;
    int32_t references = 0;
};

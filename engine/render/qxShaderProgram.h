// qxVertexProgram and qxPixelProgram: the two sides of a material fragment's draw, shared between every
// definition that names the same file with the same macros. HLSL files and fixed-function descriptions
// both implement them; the program caches own them and count the fragments that hold them.
#pragma once

#include "base/qxRepeatCount.h"
#include "base/qxString.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxShaderParams;
struct qxTranslatedShader;

// Where a program constant's parameter was found: the block holding it and its place there, checked
// against the id at every use, so a block that grows its list does not leave a dangling record.
struct qxBinding
{
    int32_t state = 0; // 0 not looked up, 1 no such parameter, 2 found
    qxShaderParams* owner = nullptr;
    int32_t index = -1;
    // Lookups that found nothing where the miss is not remembered (looked up again at each apply): said once,
    // then counted.
    qxRepeatCount misses;
};
using qxBindingCache = std::vector<qxBinding>;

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

    // Feeds the program's constants from the block and its parents and sets the states it owns.
    virtual void Apply(qxShaderParams*, qxBindingCache&) {}
    // The GLSL side for a fragment with these texture-transform flags (stages 0-3); null when there is none.
    virtual std::shared_ptr<const qxTranslatedShader> GetGLSL(const int32_t* textureTransforms) = 0;
    // Stages whose generated coordinates address a cube map.
    virtual uint32_t GetCubeStages() const { return 0; }

    qxString name;
    std::vector<qxShaderDefine> defines;
    int32_t references = 0;
};

class qxPixelProgram
{
  public:
    virtual ~qxPixelProgram() = default;

    virtual void Apply(qxShaderParams*, qxBindingCache&) {}
    // Asks the textures the program reads to become resident.
    virtual void PreloadTextures(qxShaderParams*, qxBindingCache&) {}
    virtual std::shared_ptr<const qxTranslatedShader> GetGLSL(uint32_t cubeStages) = 0;

    qxString name;
    std::vector<qxShaderDefine> defines;
    int32_t references = 0;
};

// qxModelInstance: what the skeleton, the world renderer and game objects draw: a model in render passes
// given as bit masks, either under one world matrix or posed by an array of bone matrices. It is a shader
// parameter block, so the shaders it draws with find its parameters through their parent chain.
#pragma once
#include "base/qxMath.h"
#include "render/qxShaderParams.h"
#include <cstdint>

class qxModelInstance : public qxShaderParams
{
  public:
    virtual ~qxModelInstance() = default;

    // The matrices are bone matrix x world, transposed for instances that skin in the vertex shader; count
    // says how many the array holds, so that bone indices beyond it are never read.
    virtual void RenderPosed(const qxMatrix* matrices, int32_t count, int32_t pass, int32_t style) = 0;
    virtual void Render(const qxMatrix& world, int32_t pass, int32_t style) = 0;
    // Bits of the render passes (0-31) in which any of the instance's shaders draws for the style.
    virtual int32_t GetPassMask(int32_t style) = 0;

    // Set by instances that transform their vertices on the processor; they take untransposed matrices.
    bool SkinsOnCPU() const { return m_cpuSkinning != 0; }

  protected:
    uint8_t m_cpuSkinning = 0;
};

// qxShader: what the video device needs of a shader instance to draw: the fragments of a pass, each applied
// before one device draw. The material and technique system implements it.
#pragma once

#include "qxShaderParams.h"

#include <cstdint>

class qxShader : public qxShaderParams
{
  public:
    virtual ~qxShader() = default;

    // The style index of a style id (0: the current style); -2 when the shader has no such style.
    virtual int32_t FindStyleIndexById(uint32_t styleId) = 0;
    // Selects and validates the technique for the style and pass; style index -2 means the current style.
    virtual bool BeginPass(int32_t pass, int32_t styleIndex) = 0;
    virtual int32_t GetFragmentCount(int32_t pass, int32_t styleIndex) = 0;
    // Binds what fragment `fragment` of the pass draws with: programs, states, textures and constants.
    virtual bool ApplyFragment(int32_t pass, int32_t fragment, int32_t styleIndex) = 0;
};

// qxShader: what the video device needs of a shader instance to draw: the fragments of a pass, each applied
// before one device draw. The material and technique system implements it.
#pragma once

#include "render/qxShaderParams.h"

#include <cstdint>

class qxShader : public qxShaderParams
{
  public:
    virtual ~qxShader() = default;

    // The style index of a style id; -2 for id 0 (the current style), -1 when the shader has no such style.
    virtual int32_t FindStyleIndexById(uint32_t styleId) = 0;
    // Selects and validates the technique for the style and pass; style index -2 means the current style.
    virtual bool BeginPass(int32_t pass, int32_t styleIndex) = 0;
    virtual int32_t GetFragmentCount(int32_t pass, int32_t styleIndex) = 0;
    // Binds what fragment `fragment` of the pass draws with: programs, states, textures and constants.
    virtual bool ApplyFragment(int32_t pass, int32_t fragment, int32_t styleIndex) = 0;

    // What drawables ask of their shaders (qxMaterialShader answers for material files). The defaults are
    // the answers of a shader without a file.
    // A new instance of the same file; null without one.
    virtual qxShader* Clone() const { return nullptr; }
    virtual bool IsValid() const { return true; }
    virtual qxString GetName() const { return qxString(); }
    // Style by exact name, by index (the caller passes a valid one) or by id; false without a match.
    virtual bool SelectStyle(const qxString&) { return false; }
    virtual bool SetStyleIndex(int32_t) { return false; }
    virtual bool SelectStyleById(uint32_t) { return false; }
    // The current style's first technique whose detail id is at least the level, else its last.
    virtual void SelectTechniqueForDetail(int32_t) {}
    // -1 for no such style or a style that draws nothing; else whether a technique of it validated.
    virtual int32_t HasValidatedTechnique(int32_t, uint32_t) const { return -1; }
    // Applies every fragment of every pass of the current technique.
    virtual void BindAllConstants() {}
    // Bit (pass index AND 31) per pass of the style's current technique (style id 0: the current style).
    virtual uint32_t GetPassMask(uint32_t) const { return 0; }
    virtual int32_t ValidateCurrentTechnique() { return -1; }
};

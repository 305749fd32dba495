// Fragment states. The depth bias goes as the bit pattern of its float, which is how the device reads the
// state: truncating it to an integer would lose every material's depth bias.
#include "render/qxFragmentStates.h"

#include "render/qxShaderDefinition.h"
#include "render/qxVideoBackend.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace
{

// Turns the fields of one material fragment into device state calls. ApplyFragmentStates goes
// through culling, depth, alpha test, stencil, blending and the texture stages in a fixed
// sequence. Where a feature has a switch, its dependent states are sent only when the switch is
// on, so the device keeps older values for the rest. Nothing is remembered between calls, so each
// call resends every switch.
enum : int32_t
{
    kZWriteEnable = 14,
    kAlphaTestEnable = 15,
    kSrcBlend = 19,
    kDestBlend = 20,
    kCullMode = 22,
    kZFunc = 23,
    kAlphaRef = 24,
    kAlphaFunc = 25,
    kAlphaBlendEnable = 27,
    kStencilEnable = 52,
    kStencilFail = 53,
    kStencilZFail = 54,
    kStencilPass = 55,
    kStencilFunc = 56,
    kStencilRef = 57,
    kStencilMask = 58,
    kStencilWriteMask = 59,
    kBlendOp = 171,
    kSlopeScaleDepthBias = 175,
    kTwoSidedStencilMode = 185,
    kCcwStencilFail = 186,
    kCcwStencilZFail = 187,
    kCcwStencilPass = 188,
    kCcwStencilFunc = 189,
    kDepthBias = 195,
    kSeparateAlphaBlendEnable = 206,
    kSrcBlendAlpha = 207,
    kDestBlendAlpha = 208,
    // Texture stage states are numbered apart from render states, so this 24 does not clash with
    // kAlphaRef: it goes only to SetTextureStageState.
    kTextureTransformFlags = 24,
};

// Copies the representation with memcpy, which avoids an aliasing cast: 1.0f becomes 0x3F800000,
// where a numeric conversion of a bias such as 0.0001 would give 0.
uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t Word(int32_t value)
{
    return static_cast<uint32_t>(value);
}

// The switch, and the states it governs only while it is on.
void SendSwitched(qxVideoBackend& backend, int32_t enable, bool on,
                  std::initializer_list<std::pair<int32_t, int32_t>> states)
{
    backend.SetRenderState(enable, on ? 1 : 0);
    // The dependent states may go stale here, because the next fragment that turns the switch on
    // sends them again.
    if (!on)
        return;
    for (const auto& [state, value] : states)
        backend.SetRenderState(state, Word(value));
}

} // namespace

void ApplyFragmentStates(const qxShaderFragment& f, qxVideoBackend& backend)
{
    backend.SetRenderState(kCullMode, Word(f.culling));
    backend.SetRenderState(kDepthBias, Bits(f.depthBias));
    backend.SetRenderState(kSlopeScaleDepthBias, Bits(f.slopeDepthBias));
    backend.SetRenderState(kZWriteEnable, f.depthWrite ? 1 : 0);
    backend.SetRenderState(kZFunc, Word(f.depthTest));
    // In the Direct3D 9 numbering comparison 8 passes every pixel, so the test is switched off
    // instead, and its function and reference are left unsent.
    if (f.alphaTest != 8)
    {
        backend.SetRenderState(kAlphaTestEnable, 1);
        backend.SetRenderState(kAlphaFunc, Word(f.alphaTest));
        backend.SetRenderState(kAlphaRef, f.alphaRef);
    }
    else
    {
        backend.SetRenderState(kAlphaTestEnable, 0);
    }
    if (f.stencilEnable)
    {
        backend.SetRenderState(kStencilEnable, 1);
        backend.SetRenderState(kStencilFail, Word(f.stencilFail));
        backend.SetRenderState(kStencilZFail, Word(f.stencilDepthFail));
        backend.SetRenderState(kStencilPass, Word(f.stencilPass));
        backend.SetRenderState(kStencilFunc, Word(f.stencilTest));
        // The counter-clockwise operations matter only in two-sided mode; otherwise the four
        // states sent above serve both faces.
        if (f.twoSidedStencil)
        {
            backend.SetRenderState(kTwoSidedStencilMode, 1);
            backend.SetRenderState(kCcwStencilFail, Word(f.backStencilFail));
            backend.SetRenderState(kCcwStencilZFail, Word(f.backStencilDepthFail));
            backend.SetRenderState(kCcwStencilPass, Word(f.backStencilPass));
            backend.SetRenderState(kCcwStencilFunc, Word(f.backStencilTest));
        }
        else
        {
            backend.SetRenderState(kTwoSidedStencilMode, 0);
        }
        // Both faces share one reference and one pair of masks, so these follow whichever branch
        // was taken.
        backend.SetRenderState(kStencilRef, f.stencilRef);
        backend.SetRenderState(kStencilMask, f.stencilMask);
        backend.SetRenderState(kStencilWriteMask, f.stencilWriteMask);
    }
    else
    {
        backend.SetRenderState(kStencilEnable, 0);
    }
    SendSwitched(backend, kAlphaBlendEnable, f.alphaBlend, {{kSrcBlend, f.srcBlend}, {kDestBlend, f.destBlend}});
    SendSwitched(backend, kSeparateAlphaBlendEnable, f.separateAlphaBlend,
                 {{kSrcBlendAlpha, f.srcBlendAlpha}, {kDestBlendAlpha, f.destBlendAlpha}});
    backend.SetRenderState(kBlendOp, Word(f.blendOp));
    // All four stages are sent for every fragment, so no transform flag survives from the previous
    // material.
    for (int32_t stage = 0; stage < 4; ++stage)
        backend.SetTextureStageState(stage, kTextureTransformFlags,
                                     Word(f.textureTransform[static_cast<size_t>(stage)]));
}

// qxGLVideo: the state cache. Render, sampler and texture-stage states are kept in the device numbering and
// texture stages by handle; before a draw they become GL state, and only what differs from what GL holds is sent.
#include "render/qxGLVideo.h"

#include "render/qxGLTexture.h"
#include "render/qxGLVideoInternal.h"

#include <epoxy/gl.h>

#include <cstring>

namespace
{

// Takes states in through the setters and sends them to GL in two later passes. The setters store
// raw values and mark what changed, with one flag for render states and one bit per stage for
// textures and samplers. ApplyStates has WantedGLStates translate the render states through these
// switches, then asks SendGLStates, group by group, whether a GL call is due. ApplySamplers does
// the same job for one stage's texture and sampler object. A value without a case gets the
// switch's default, so blend factor 12 gives GL_ONE.
GLenum BlendFactor(uint32_t value)
{
    switch (value)
    {
    case 1:
        return GL_ZERO;
    case 2:
        return GL_ONE;
    case 3:
        return GL_SRC_COLOR;
    case 4:
        return GL_ONE_MINUS_SRC_COLOR;
    case 5:
        return GL_SRC_ALPHA;
    case 6:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 7:
        return GL_DST_ALPHA;
    case 8:
        return GL_ONE_MINUS_DST_ALPHA;
    case 9:
        return GL_DST_COLOR;
    case 10:
        return GL_ONE_MINUS_DST_COLOR;
    case 11:
        return GL_SRC_ALPHA_SATURATE;
    case 14:
        return GL_CONSTANT_COLOR;
    case 15:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// Serves both the depth and the stencil test. Value 4 has no case and reaches GL_LEQUAL through
// the default, as does 0.
GLenum CompareFunction(uint32_t value)
{
    switch (value)
    {
    case 1:
        return GL_NEVER;
    case 2:
        return GL_LESS;
    case 3:
        return GL_EQUAL;
    case 5:
        return GL_GREATER;
    case 6:
        return GL_NOTEQUAL;
    case 7:
        return GL_GEQUAL;
    case 8:
        return GL_ALWAYS;
    default:
        return GL_LEQUAL;
    }
}

// Value 1 reaches GL_KEEP through the default. 4 and 5 stop at the ends of the stencil range,
// while 7 and 8 wrap round.
GLenum StencilOperation(uint32_t value)
{
    switch (value)
    {
    case 2:
        return GL_ZERO;
    case 3:
        return GL_REPLACE;
    case 4:
        return GL_INCR;
    case 5:
        return GL_DECR;
    case 6:
        return GL_INVERT;
    case 7:
        return GL_INCR_WRAP;
    case 8:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

GLenum BlendOperation(uint32_t value)
{
    switch (value)
    {
    case 2:
        return GL_FUNC_SUBTRACT;
    case 3:
        return GL_FUNC_REVERSE_SUBTRACT;
    case 4:
        return GL_MIN;
    case 5:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// 2 and 5 both become GL_MIRRORED_REPEAT, so GL cannot tell them apart. Value 1 takes the default,
// GL_REPEAT.
GLint AddressMode(uint32_t value)
{
    switch (value)
    {
    case 2:
        return GL_MIRRORED_REPEAT;
    case 3:
        return GL_CLAMP_TO_EDGE;
    case 4:
        return GL_CLAMP_TO_BORDER;
    case 5:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

} // namespace

// Counts each request, but counts a change only when the value differs. The flag is raised and not
// lowered here, so a repeated value cannot hide an earlier change that still waits to be sent.
void qxGLVideo::SetCachedState(uint32_t& slot, uint32_t value, bool& dirty)
{
    ++m_stateRequests;
    if (slot == value)
        return;
    slot = value;
    ++m_stateChanges;
    dirty = true;
}

void qxGLVideo::SetRenderState(int32_t state, uint32_t value)
{
    if (state >= 0 && state < qxRenderStateCount)
        SetCachedState(m_renderStates[static_cast<size_t>(state)], value, m_statesDirty);
}

// A stage or type out of range is dropped without being counted. The local flag turns a change
// into the stage's bit, so a new value on stage 3 sets bit 8 and leaves the other stages alone.
void qxGLVideo::SetSamplerState(int32_t stage, int32_t type, uint32_t value)
{
    if (stage >= 0 && stage < 16 && type >= 0 && type < qxSamplerStateCount)
    {
        bool dirty = false;
        SetCachedState(m_samplerStates[static_cast<size_t>(stage)][static_cast<size_t>(type)], value, dirty);
        if (dirty)
            m_samplerDirty |= 1u << stage;
    }
}

// The local flag is dropped on purpose: a change here is counted but marks neither render states
// nor samplers for sending. This table has 8 stages, against 16 for textures and samplers.
void qxGLVideo::SetTextureStageState(int32_t stage, int32_t type, uint32_t value)
{
    // Kept for the fixed-function programs, which read them when they build their shaders.
    bool dirty = false;
    if (stage >= 0 && stage < 8 && type >= 0 && type < qxTextureStageStateCount)
        SetCachedState(m_stageStates[static_cast<size_t>(stage)][static_cast<size_t>(type)], value, dirty);
}

// Binding a new frame overwrites the stage's sampler states with the texture's own settings, so a
// SetSamplerState meant to override them has to come after this call.
void qxGLVideo::SetTextureStage(int32_t stage, qxTexture* texture)
{
    if (stage < 0 || stage >= 16)
        return;
    // The frame is compared and stored, not the texture that owns it, so an animated texture
    // counts as a change once its current frame moves on. The stage keeps the old frame until this
    // is called again.
    qxTexture* const frame = texture != nullptr ? texture->GetCurrentFrame() : nullptr;
    ++m_stateRequests;
    // The same frame again returns before the settings are copied, so sampler overrides made since
    // the first bind survive.
    if (m_stageTextures[static_cast<size_t>(stage)] == frame)
        return;
    ++m_stateChanges;
    ++m_stats.textureBinds;
    m_stageTextures[static_cast<size_t>(stage)] = frame;
    // The bit is needed even if no sampler value changes, and for null too, as ApplySamplers also
    // does the texture bind and unbind.
    m_samplerDirty |= 1u << stage;
    const auto* const settings = dynamic_cast<const qxGLTexture*>(frame);
    if (settings == nullptr)
        return;
    float bias = settings->GetMipLodBias();
    uint32_t biasBits = 0;
    // The table holds 32-bit integers, so the float goes in by its bits: -0.5 is stored as
    // 0xBF000000, where a numeric cast would lose the fraction. ApplySamplers copies the bits
    // back.
    std::memcpy(&biasBits, &bias, sizeof(biasBits));
    SetSamplerState(stage, 1, static_cast<uint32_t>(settings->GetAddressU()));
    SetSamplerState(stage, 2, static_cast<uint32_t>(settings->GetAddressV()));
    SetSamplerState(stage, 3, static_cast<uint32_t>(settings->GetAddressW()));
    SetSamplerState(stage, 6, static_cast<uint32_t>(settings->GetMinFilter()));
    SetSamplerState(stage, 5, static_cast<uint32_t>(settings->GetMagFilter()));
    SetSamplerState(stage, 7, static_cast<uint32_t>(settings->GetMipFilter()));
    SetSamplerState(stage, 8, biasBits);
    SetSamplerState(stage, 10, static_cast<uint32_t>(settings->GetMaxAnisotropy()));
    // This value comes from the device and not from the texture; ApplySamplers turns it into the
    // sampler's lowest allowed level of detail.
    SetSamplerState(stage, 9, static_cast<uint32_t>(m_maxMipLevel));
}

// Makes no GL call and changes no member. Each result is packed into a 32-bit slot, floats by
// their bits, so that SendGLStates can compare them all alike. The second argument of
// BlendFactor's StateOr and its like is in device numbering, not GL's.
qxGLVideo::GLStates qxGLVideo::WantedGLStates() const
{
    const auto& rs = m_renderStates;
    GLStates wanted{};
    wanted[kGLDepthTest] = StateOr(rs, qxRsZEnable, 1) != 0 ? 1 : 0;
    wanted[kGLDepthMask] = StateOr(rs, qxRsZWriteEnable, 1) != 0 ? 1 : 0;
    wanted[kGLDepthFunc] = CompareFunction(StateOr(rs, qxRsZFunc, 4));
    const uint32_t fill = StateOr(rs, qxRsFillMode, qxFillSolid);
    wanted[kGLPolygonMode] = fill == qxFillWireframe ? GL_LINE : fill == 1 ? GL_POINT : GL_FILL;
    // Rows run top first in every target, so a triangle Direct3D sees clockwise is counter-clockwise to GL.
    const uint32_t cull = StateOr(rs, qxRsCullMode, 3);
    // One slot holds both the switch and the face, with 0 for no culling. Value 2 drops clockwise
    // triangles, which GL by default counts as front, hence GL_FRONT.
    wanted[kGLCullFace] = cull == qxCullNone ? 0 : cull == 2 ? GL_FRONT : GL_BACK;
    wanted[kGLBlend] = StateOr(rs, qxRsAlphaBlendEnable, 0) != 0 ? 1 : 0;
    wanted[kGLBlendSource] = BlendFactor(StateOr(rs, qxRsSrcBlend, 2));
    wanted[kGLBlendDestination] = BlendFactor(StateOr(rs, qxRsDestBlend, 1));
    wanted[kGLBlendOperation] = BlendOperation(StateOr(rs, qxRsBlendOp, 1));
    // Without separate alpha blending, alpha blends as colour does.
    const bool separate = StateOr(rs, qxRsSeparateAlphaBlendEnable, 0) != 0;
    wanted[kGLBlendSourceAlpha] = separate ? BlendFactor(StateOr(rs, qxRsSrcBlendAlpha, 2)) : wanted[kGLBlendSource];
    wanted[kGLBlendDestinationAlpha] =
        separate ? BlendFactor(StateOr(rs, qxRsDestBlendAlpha, 1)) : wanted[kGLBlendDestination];
    wanted[kGLBlendOperationAlpha] =
        separate ? BlendOperation(StateOr(rs, qxRsBlendOpAlpha, 1)) : wanted[kGLBlendOperation];
    wanted[kGLBlendColor] = StateOr(rs, qxRsBlendFactor, 0xFFFFFFFFu);
    wanted[kGLDepthBias] = StateOr(rs, qxRsDepthBias, 0);
    wanted[kGLSlopeBias] = StateOr(rs, qxRsSlopeScaleDepthBias, 0);
    float bias = 0.0f;
    float slope = 0.0f;
    std::memcpy(&bias, &wanted[kGLDepthBias], sizeof(bias));
    std::memcpy(&slope, &wanted[kGLSlopeBias], sizeof(slope));
    // Compared as floats, so negative zero, whose bits are not 0, still leaves the offset off.
    wanted[kGLPolygonOffset] = bias != 0.0f || slope != 0.0f ? 1 : 0;
    // Masking off the higher bits keeps a change in them from causing a needless glColorMask.
    wanted[kGLColorMask] = StateOr(rs, qxRsColorWriteEnable, 15) & 15u;
    wanted[kGLStencilTest] = StateOr(rs, qxRsStencilEnable, 0) != 0 ? 1 : 0;
    wanted[kGLStencilFunc] = CompareFunction(StateOr(rs, qxRsStencilFunc, 8));
    wanted[kGLStencilRef] = StateOr(rs, qxRsStencilRef, 0);
    wanted[kGLStencilMask] = StateOr(rs, qxRsStencilMask, 0xFFFFFFFFu);
    wanted[kGLStencilWriteMask] = StateOr(rs, qxRsStencilWriteMask, 0xFFFFFFFFu);
    wanted[kGLStencilFail] = StencilOperation(StateOr(rs, qxRsStencilFail, 1));
    wanted[kGLStencilDepthFail] = StencilOperation(StateOr(rs, qxRsStencilZFail, 1));
    wanted[kGLStencilPass] = StencilOperation(StateOr(rs, qxRsStencilPass, 1));
    return wanted;
}

// Sends nothing itself: true tells the caller to make the GL call for these slots. The slots are
// recorded as sent at once, so a caller that gets true and skips the call leaves the cache wrong.
// A range is used where one GL call takes several values, so those slots must stay adjacent in the
// enumeration.
bool qxGLVideo::SendGLStates(const GLStates& wanted, size_t first, size_t count)
{
    bool differs = false;
    for (size_t slot = first; slot < first + count; ++slot)
        differs = differs || !m_glStatesKnown[slot] || m_glStates[slot] != wanted[slot];
    if (!differs)
        return false;
    // One differing slot records the whole range, since the caller's single GL call sets all of
    // it.
    for (size_t slot = first; slot < first + count; ++slot)
    {
        m_glStates[slot] = wanted[slot];
        m_glStatesKnown[slot] = true;
    }
    return true;
}

// For slots whose GL value was changed outside this cache. The next SendGLStates on them returns
// true whatever the value, but m_statesDirty is untouched, so ApplyStates still returns early
// until something sets that flag.
void qxGLVideo::ForgetGLStates(std::initializer_list<size_t> slots)
{
    for (const size_t slot : slots)
        m_glStatesKnown[slot] = false;
}

void qxGLVideo::ApplyStates()
{
    if (!m_statesDirty)
        return;
    m_statesDirty = false;
    const GLStates wanted = WantedGLStates();
    const auto enable = [](GLenum capability, uint32_t on) {
        if (on != 0)
            glEnable(capability);
        else
            glDisable(capability);
    };
    if (SendGLStates(wanted, kGLDepthTest))
        enable(GL_DEPTH_TEST, wanted[kGLDepthTest]);
    if (SendGLStates(wanted, kGLDepthMask))
        glDepthMask(wanted[kGLDepthMask] != 0 ? GL_TRUE : GL_FALSE);
    if (SendGLStates(wanted, kGLDepthFunc))
        glDepthFunc(wanted[kGLDepthFunc]);
    if (SendGLStates(wanted, kGLPolygonMode))
        glPolygonMode(GL_FRONT_AND_BACK, wanted[kGLPolygonMode]);
    if (SendGLStates(wanted, kGLCullFace))
    {
        // With culling off the face is not sent. Turning it on again changes the slot from 0, so
        // both calls are made then.
        enable(GL_CULL_FACE, wanted[kGLCullFace]);
        if (wanted[kGLCullFace] != 0)
            glCullFace(wanted[kGLCullFace]);
    }
    if (SendGLStates(wanted, kGLBlend))
        enable(GL_BLEND, wanted[kGLBlend]);
    // The four factors go in one call, so a change to any of them resends all four.
    if (SendGLStates(wanted, kGLBlendSource, 4))
        glBlendFuncSeparate(wanted[kGLBlendSource], wanted[kGLBlendDestination], wanted[kGLBlendSourceAlpha],
                            wanted[kGLBlendDestinationAlpha]);
    if (SendGLStates(wanted, kGLBlendOperation, 2))
        glBlendEquationSeparate(wanted[kGLBlendOperation], wanted[kGLBlendOperationAlpha]);
    if (SendGLStates(wanted, kGLBlendColor))
    {
        // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF0000
        // gives red 1, green 0, blue 0 and alpha 128/255, about 0.5.
        const uint32_t factor = wanted[kGLBlendColor];
        glBlendColor(static_cast<float>((factor >> 16) & 255) / 255.0f,
                     static_cast<float>((factor >> 8) & 255) / 255.0f, static_cast<float>(factor & 255) / 255.0f,
                     static_cast<float>(factor >> 24) / 255.0f);
    }
    // The switch is sent apart from the amounts. While it is off, the test below stops before
    // SendGLStates, so the amounts are not recorded as sent when GL never got them.
    if (SendGLStates(wanted, kGLPolygonOffset))
        enable(GL_POLYGON_OFFSET_FILL, wanted[kGLPolygonOffset]);
    // Direct3D's bias is in depth units; GL's in steps of the 24-bit depth buffer.
    if (wanted[kGLPolygonOffset] != 0 && SendGLStates(wanted, kGLSlopeBias, 2))
    {
        float bias = 0.0f;
        float slope = 0.0f;
        std::memcpy(&bias, &wanted[kGLDepthBias], sizeof(bias));
        std::memcpy(&slope, &wanted[kGLSlopeBias], sizeof(slope));
        // GL takes the slope factor first, then the constant. 16777215 is 2^24 - 1, so a bias of
        // 0.0001 becomes about 1678 steps.
        glPolygonOffset(slope, bias * 16777215.0f);
    }
    if (SendGLStates(wanted, kGLColorMask))
    {
        // Bits 1, 2, 4 and 8 are red, green, blue and alpha, so 7 writes colour and keeps the
        // target's alpha.
        const uint32_t write = wanted[kGLColorMask];
        glColorMask((write & 1) != 0, (write & 2) != 0, (write & 4) != 0, (write & 8) != 0);
    }
    if (SendGLStates(wanted, kGLStencilTest))
        enable(GL_STENCIL_TEST, wanted[kGLStencilTest]);
    if (SendGLStates(wanted, kGLStencilFunc, 3))
        glStencilFunc(wanted[kGLStencilFunc], static_cast<GLint>(wanted[kGLStencilRef]), wanted[kGLStencilMask]);
    if (SendGLStates(wanted, kGLStencilWriteMask))
        glStencilMask(wanted[kGLStencilWriteMask]);
    if (SendGLStates(wanted, kGLStencilFail, 3))
        glStencilOp(wanted[kGLStencilFail], wanted[kGLStencilDepthFail], wanted[kGLStencilPass]);
}

// Does not test the stage's bit or range: the caller picks the stage, which must be 0 to 15.
void qxGLVideo::ApplySamplers(int32_t stage)
{
    const size_t s = static_cast<size_t>(stage);
    m_samplerDirty &= ~(1u << stage);
    // glBindTexture acts on the active unit, so this comes first. glBindSampler takes the plain
    // unit index instead.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    const auto* const texture = dynamic_cast<const qxGLTexture*>(m_stageTextures[s]);
    const qxGLTextureResource* const resource = texture != nullptr ? texture->GetResource() : nullptr;
    const auto bindSampler = [&](GLuint sampler) {
        if (m_unitSamplers[s] == sampler)
            return;
        glBindSampler(static_cast<GLuint>(stage), sampler);
        m_unitSamplers[s] = sampler;
    };
    // Sampler 0 detaches the sampler object. The stage's parameter record stays valid, as the
    // object itself is unchanged.
    if (resource == nullptr || resource->name == 0)
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        bindSampler(0);
        return;
    }
    glBindTexture(resource->target, resource->name);
    const auto state = [&](int32_t type, uint32_t fallback) {
        const uint32_t value = m_samplerStates[s][static_cast<size_t>(type)];
        return value == kUnknownState ? fallback : value;
    };
    const bool linearMin = state(6, 1) >= 2;
    // A texture with one level must not get a mipmap filter, or GL may treat it as incomplete.
    // With min filter 2 and mip filter 1, five levels give GL_LINEAR_MIPMAP_NEAREST and one level
    // gives GL_LINEAR.
    const uint32_t mip = resource->levels > 1 ? state(7, 0) : 0;
    const GLint minFilter = mip == 0   ? (linearMin ? GL_LINEAR : GL_NEAREST)
                            : mip == 1 ? (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                       : (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
    const uint32_t biasBits = state(8, 0);
    float bias = 0.0f;
    std::memcpy(&bias, &biasBits, sizeof(bias));
    // The state is a whole number but GL wants a float, so 2 becomes 2.0f; its bits serve just for
    // the comparison.
    const float minLevel = static_cast<float>(state(9, 0));
    uint32_t minLevelBits = 0;
    std::memcpy(&minLevelBits, &minLevel, sizeof(minLevelBits));
    // Integer parameters by value, float ones by their bits; only what differs from the last values goes.
    const std::array<uint32_t, kSamplerParameters> wanted{
        static_cast<uint32_t>(AddressMode(state(1, 1))),
        static_cast<uint32_t>(AddressMode(state(2, 1))),
        static_cast<uint32_t>(AddressMode(state(3, 1))),
        static_cast<uint32_t>(minFilter),
        state(5, 1) >= 2 ? static_cast<uint32_t>(GL_LINEAR) : static_cast<uint32_t>(GL_NEAREST),
        biasBits,
        minLevelBits,
    };
    // Must keep the order of the list above, as the loop pairs the two by index.
    static constexpr std::array<GLenum, kSamplerParameters> kParameters{
        GL_TEXTURE_WRAP_S,     GL_TEXTURE_WRAP_T,   GL_TEXTURE_WRAP_R, GL_TEXTURE_MIN_FILTER,
        GL_TEXTURE_MAG_FILTER, GL_TEXTURE_LOD_BIAS, GL_TEXTURE_MIN_LOD};
    const GLuint sampler = m_samplers[s];
    std::array<uint32_t, kSamplerParameters>& sent = m_samplerParameters[s];
    for (size_t k = 0; k < kParameters.size(); ++k)
    {
        // Until the stage's record is known, each parameter is sent whatever it holds.
        if (m_samplerParametersKnown[s] && sent[k] == wanted[k])
            continue;
        // The two float parameters go as real floats; their slots hold bit patterns, which GL
        // would read as huge integers.
        if (kParameters[k] == GL_TEXTURE_LOD_BIAS)
            glSamplerParameterf(sampler, kParameters[k], bias);
        else if (kParameters[k] == GL_TEXTURE_MIN_LOD)
            glSamplerParameterf(sampler, kParameters[k], minLevel);
        else
            glSamplerParameteri(sampler, kParameters[k], static_cast<GLint>(wanted[k]));
    }
    sent = wanted;
    m_samplerParametersKnown[s] = true;
    bindSampler(sampler);
}

// qxGLVideo: creation and reset on the context, the back buffer and gamma, render targets and the viewport,
// the frame and its presentation, reading pixels back, and choosing the device at start-up.
#include "render/qxGLVideo.h"

#include "base/qxLog.h"
#include "base/qxUtil.h"
#include "core/ResourceFactory.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxOcclusionQuery.h"
#include "core/qxResetListener.h"
#include "core/qxWindow.h"
#include "platform/qxGLContext.h"
#include "platform/qxPlatformWindow.h"
#include "render/qxFixedFunctionGLSL.h"
#include "render/qxGLDepthStencil.h"
#include "render/qxGLIndexBuffer.h"
#include "render/qxGLTexture.h"
#include "render/qxGLVertexBuffer.h"
#include "render/qxGLVertexDeclaration.h"
#include "render/qxGLVideoInternal.h"
#include "render/qxLinkedPrograms.h"
#include "render/qxMaterialShader.h"
#include "render/qxShader.h"
#include "render/qxShaderParams.h"
#include "render/qxTextureFormats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace
{

// A texture unit's sampler binding that is not known.
constexpr uint32_t kUnknownBinding = 0xFFFFFFFFu;

const char* const kPresentVertex = R"(
out vec2 uv;
void main()
{
    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));
    uv = vec2(corner.x * 0.5, 1.0 - corner.y * 0.5);
    gl_Position = vec4(corner - 1.0, 0.0, 1.0);
}
)";
// The back buffer's row 0 is the top of the picture; the window's is its bottom, hence the flipped v.
const char* const kPresentFragment = R"(
in vec2 uv;
out vec4 colour;
uniform sampler2D picture;
uniform sampler2D ramp;
void main()
{
    vec4 c = texture(picture, uv);
    colour = vec4(texture(ramp, vec2(c.r * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).r,
                  texture(ramp, vec2(c.g * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).r,
                  texture(ramp, vec2(c.b * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).r, c.a);
}
)";

} // namespace

qxVertexProcessing ChooseVertexProcessing(const qxAdapterCaps& caps)
{
    const bool distrusted =
        (caps.vendorId == 0x1002 && caps.deviceId == 0x5157) || (caps.vendorId == 0x10DE && caps.deviceId == 0x0187);
    if (caps.vertexShaderVersion == 0 || distrusted)
    {
        if (caps.hardwareTransform)
            return {qxCapsHardwareTransform, 8192, true, false};
        return {0, 8192, false, true};
    }
    return {qxCapsHardwareVertexShaders | qxCapsHardwareTransform, caps.vertexShaderRegisters, false, false};
}

qxString ShaderTarget(const char* prefix, int32_t version)
{
    return FormatString("%s_%d_%d", qxString(prefix), std::min(version / 10, 2), version % 10);
}

std::array<uint16_t, 256> BuildGammaRamp(float brightness, float contrast)
{
    std::array<uint16_t, 256> ramp{};
    const int32_t n = std::clamp(TruncateToInt(contrast * 256.0f), 0, 256);
    const int32_t b = std::clamp(TruncateToInt(brightness * 65535.0f), 0, 65535);
    for (int32_t i = 0; i < n && i < 256; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<uint16_t>(b);
    for (int32_t k = 0; n + k <= 255 - n; ++k)
    {
        const int32_t value = b + k * 65536 / (256 - 2 * n);
        ramp[static_cast<size_t>(n + k)] = static_cast<uint16_t>(std::min(value, 65535));
    }
    for (int32_t i = 256 - n; i < 256; ++i)
        ramp[static_cast<size_t>(i)] = 65535;
    return ramp;
}

qxGLVideo::qxGLVideo(qxGLContext* context) : m_context(context), m_contextMaker(MakeWindowContext)
{
    m_gammaRamp = BuildGammaRamp(0.0f, 0.0f);
    m_caps &= ~qxCapsWireframe;
    ResetCaches();
    UseShaderFolders(GetResources().shaders);
}

void qxGLVideo::UseShaderFolders(ResourceFactory& shaders)
{
    m_shaderLibrary.GetPrograms().SetShaderFolders(&shaders);
}

qxGLVideo::~qxGLVideo()
{
    // The programs linked for material pairs go with this context.
    ForgetLinkedPrograms(this);
    const bool current = m_context && MakeCurrent();
    // Queries forget the device even when its context is gone; their GL objects go with the context.
    for (qxOcclusionQuery* query : m_queries)
    {
        if (current)
            glDeleteQueries(1, &query->hardwareQuery);
        query->hardwareQuery = 0;
        query->device = nullptr;
    }
    if (!current)
    {
        // Without the context nothing of it can be freed: the line material's textures would call back into
        // this half-destroyed device. They stay, as the GL objects do.
        (void)m_lineShader.release();
        (void)m_lineDeclaration.release();
        return;
    }
    m_lineShader.reset();
    m_lineDeclaration.reset();
    // Handles the callers still hold stay theirs; only the GL objects behind them go, and a handle deleted
    // later finds no device to call back into.
    for (qxGLTextureResource* resource : m_textures)
    {
        if (resource->name != 0)
            glDeleteTextures(1, &resource->name);
        resource->name = 0;
        resource->device = nullptr;
    }
    for (qxGLVertexBuffer* buffer : m_vertexBuffers)
        buffer->Abandon();
    for (qxGLIndexBuffer* buffer : m_indexBuffers)
        buffer->Abandon();
    for (qxGLDepthStencil* surface : m_depthSurfaces)
        surface->Abandon();
    for (qxGLSharedDeclaration* shared : m_declarations)
        shared->device = nullptr;
    for (uint32_t query : m_idleQueries)
        glDeleteQueries(1, &query);
    for (const auto& [key, framebuffer] : m_framebuffers)
        glDeleteFramebuffers(1, &framebuffer);
    for (const auto& [name, program] : m_programs)
        glDeleteProgram(name);
    DeleteBackBuffer();
    glDeleteSamplers(static_cast<GLsizei>(m_samplers.size()), m_samplers.data());
    glDeleteProgram(m_presentProgram);
    glDeleteTextures(1, &m_gammaTexture);
    glDeleteBuffers(1, &m_debugBuffer);
    glDeleteVertexArrays(1, &m_vertexArray);
}

bool qxGLVideo::MakeCurrent()
{
    return m_context && m_context->MakeCurrent();
}

bool qxGLVideo::Init(qxWindow* window, qxIntPoint size, std::vector<qxTexture*>& backBuffers)
{
    // The context stands for the remembered window: once made, later calls resize it whatever window they
    // name. Without a context and without a window there is nothing to create the device on.
    if (!m_context)
    {
        if (window == nullptr)
            return false;
        if (m_contextMaker != nullptr)
            m_context.reset(m_contextMaker(window, size));
        if (!m_context)
        {
            LogWarning("GLVideo: Cannot create renderer.");
            return false;
        }
    }
    if (window != nullptr)
        m_window = window;
    if (!m_created)
    {
        if (!Create(size))
            return false;
    }
    else
    {
        if (size.x <= 0 || size.y <= 0)
            return false;
        Reset(size);
    }
    // The picture fills the window at the size it is drawn at: a window takes that size, a full-screen
    // display that mode.
    if (m_window != nullptr)
        m_window->SetClientSize(size.x, size.y);
    FinishInit(backBuffers);
    return true;
}

bool qxGLVideo::Create(qxIntPoint size)
{
    if (!MakeCurrent() || epoxy_gl_version() < 33 || size.x <= 0 || size.y <= 0)
    {
        LogWarning("GLVideo: Cannot create renderer.");
        return false;
    }
    m_driverName = qxString(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    m_description = qxString(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    m_vendorId = 0;
    m_deviceId = 0;
    // GL runs every program on the card: shader model 3 vertex and pixel programs, transformed in hardware.
    const qxVertexProcessing processing = ChooseVertexProcessing({0, 0, 30, true, kVertexRegisters});
    m_caps |= processing.caps;
    // Framebuffer objects with depth attachments and depth textures are core in every context accepted above.
    m_caps |= qxCapsRenderTargetDepth;
    m_vertexBank.shadow.assign(static_cast<size_t>(processing.registers) * 4, 0.0f);
    m_pixelBank.shadow.assign(kPixelRegisters * 4, 0.0f);
    m_pixelShaderVersion = 30;
    m_vertexShaderVersion = 30;
    m_pixelTarget = ShaderTarget("ps", m_pixelShaderVersion);
    m_vertexTarget = ShaderTarget("vs", m_vertexShaderVersion);
    LogInfo("GLVideo: Created renderer.");
    LogInfo("GLVideo: PixelShaderVersion = %s", m_pixelTarget);
    LogInfo("GLVideo: VertexShaderVersion = %s", m_vertexTarget);

    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    // A colour the declaration does not feed reads as this marker, which tells the fixed-function emulation to
    // take the material's colour, as Direct3D 9 does for vertices without colours.
    glVertexAttrib4f(4, qxNoVertexColour, qxNoVertexColour, qxNoVertexColour, qxNoVertexColour);
    glVertexAttrib4f(5, qxNoVertexColour, qxNoVertexColour, qxNoVertexColour, qxNoVertexColour);
    glGenBuffers(1, &m_debugBuffer);
    glGenSamplers(static_cast<GLsizei>(m_samplers.size()), m_samplers.data());
    m_presentProgram = LinkProgram(kPresentVertex, kPresentFragment);
    glGenTextures(1, &m_gammaTexture);
    glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R16, 256, 1, 0, GL_RED, GL_UNSIGNED_SHORT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Direct3D states the engine relies on without setting them.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glFrontFace(GL_CCW);

    m_created = true;
    CreateBackBuffer(size);
    ApplyGamma();

    std::vector<qxVertexElement> line{{0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 10, 0}};
    m_lineDeclaration.reset(CreateVertexDeclaration(line));
    m_lineShader.reset(LoadShader(u"qxLine.QXS"));
    m_maxMipLevel = 0;
    return true;
}

void qxGLVideo::Reset(qxIntPoint size)
{
    for (qxResetListener* listener : std::vector<qxResetListener*>(m_listeners))
        listener->OnDeviceLost(this);
    for (int32_t stage = 0; stage < 16; ++stage)
        SetTextureStage(stage, nullptr);
    SetStreamSource(0, nullptr);
    SetIndices(nullptr);
    SetVertexDeclaration(nullptr);
    SetShader(nullptr, 0, 0);
    m_program = 0;
    MakeCurrent();
    // GL keeps every object's contents across a resize; only the back buffer changes. Owners still hear of
    // it, in the same order as on a lost device, and refill what they keep.
    for (qxOcclusionQuery* query : m_queries)
    {
        glDeleteQueries(1, &query->hardwareQuery);
        query->hardwareQuery = 0;
    }
    for (uint32_t query : m_idleQueries)
        glDeleteQueries(1, &query);
    m_idleQueries.clear();
    // A reset at the size the device already has keeps its back buffer: making the same targets again is a
    // good share of start-up, where the menu video mode is applied twice.
    if (size.x != m_backBufferSize.x || size.y != m_backBufferSize.y)
    {
        DeleteBackBuffer();
        CreateBackBuffer(size);
    }
    // Buffers in video memory come back empty, as after a lost device; managed and system-memory ones keep
    // their contents. Textures keep theirs: owners refill render targets from OnDeviceReset either way.
    for (qxGLVertexBuffer* buffer : m_vertexBuffers)
    {
        if (buffer->GetPool() == qxPoolDefault)
            buffer->Recreate();
    }
    for (qxGLIndexBuffer* buffer : m_indexBuffers)
    {
        if (buffer->GetPool() == qxPoolDefault)
            buffer->Recreate();
    }
    // A result that was pending went with the old query object: the new one was never begun, so asking it
    // would never answer. The owner issues it again.
    for (qxOcclusionQuery* query : m_queries)
    {
        query->hardwareQuery = NewHardwareQuery();
        query->issued = false;
    }
    ApplyGamma();
    for (qxResetListener* listener : std::vector<qxResetListener*>(m_listeners))
        listener->OnDeviceReset(this);
}

void qxGLVideo::FinishInit(std::vector<qxTexture*>& backBuffers)
{
    for (qxTexture*& slot : backBuffers)
    {
        ++m_backBuffer->references;
        slot = new qxGLTexture(qxTextureSurface, m_backBuffer);
    }
    m_formatChecks.clear();
    std::fill(m_vertexBank.shadow.begin(), m_vertexBank.shadow.end(), 0.0f);
    std::fill(m_pixelBank.shadow.begin(), m_pixelBank.shadow.end(), 0.0f);
    ResetCaches();
    m_renderTargets.back() = nullptr;
    m_depthStencils.back() = nullptr;
    StoreViewport(qxIntRect(0, 0, m_backBufferSize.x, m_backBufferSize.y).ToRect());
    m_minZ = 0.0f;
    m_maxZ = 1.0f;
    std::vector<qxGLDisplayMode> modes;
    m_context->GetDisplayModes(modes);
    // A window the device draws off screen for (its system gives it no OpenGL) still has a display whose
    // modes it can take.
    if (qxPlatformWindow* const platform = m_window != nullptr ? m_window->GetPlatformWindow() : nullptr)
    {
        std::vector<qxPlatformDisplayMode> windowModes;
        platform->GetDisplayModes(windowModes);
        for (const qxPlatformDisplayMode& mode : windowModes)
            modes.push_back({mode.width, mode.height});
    }
    m_displayModes = AdapterModes(modes);
}

std::vector<qxDisplayMode> AdapterModes(const std::vector<qxGLDisplayMode>& modes)
{
    std::vector<qxDisplayMode> result;
    const auto listed = [&result](int32_t width, int32_t height) {
        return std::any_of(result.begin(), result.end(),
                           [&](const qxDisplayMode& mode) { return mode.width == width && mode.height == height; });
    };
    for (const qxGLDisplayMode& mode : modes)
    {
        if (mode.width > 0 && mode.height > 0 && !listed(mode.width, mode.height))
            result.push_back({mode.width, mode.height, 32});
    }
    if (!listed(800, 600))
        result.push_back({800, 600, 32});
    return result;
}

void qxGLVideo::ResetCaches()
{
    m_renderStates.fill(kUnknownState);
    for (auto& stage : m_samplerStates)
        stage.fill(kUnknownState);
    for (auto& stage : m_stageStates)
        stage.fill(kUnknownState);
    m_stageTextures.fill(nullptr);
    m_samplerDirty = kAllStages;
    for (ConstantBank* bank : {&m_vertexBank, &m_pixelBank})
    {
        const size_t registers = bank->shadow.size() / 4;
        bank->trackedParam.assign(registers, nullptr);
        bank->trackedChange.assign(registers, 0);
        ++bank->generation;
        bank->changed.assign(registers, 0);
        bank->whole = bank->generation;
    }
    m_statesDirty = true;
    m_targetsDirty = true;
    m_layoutDirty = true;
    m_appliedProgram = 0;
    m_glStatesKnown.fill(false);
    m_samplerParametersKnown.fill(false);
    m_unitSamplers.fill(kUnknownBinding);
    m_attributesKnown = false;
    m_boundElements = 0;
}

void qxGLVideo::CreateBackBuffer(qxIntPoint size)
{
    m_backBufferSize = size;
    m_context->SetDrawableSize(size.x, size.y);
    auto* const resource = new qxGLTextureResource();
    resource->device = this;
    resource->target = GL_TEXTURE_2D;
    resource->kind = qxTextureSurface;
    resource->d3dFormat = qxD3DA8R8G8B8;
    resource->usage = qxUsageRenderTarget;
    resource->imageWidth = resource->width = size.x;
    resource->imageHeight = resource->height = size.y;
    // The device's own reference keeps it alive while back-buffer handles come and go.
    resource->references = 1;
    glGenTextures(1, &resource->name);
    glBindTexture(GL_TEXTURE_2D, resource->name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenTextures(1, &m_frontTexture);
    glBindTexture(GL_TEXTURE_2D, m_frontTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_textures.push_back(resource);
    m_backBuffer = resource;
    glGenRenderbuffers(1, &m_autoDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_autoDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
    glGenFramebuffers(1, &m_frontFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frontFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frontTexture, 0);
    m_targetsDirty = true;
}

void qxGLVideo::DeleteBackBuffer()
{
    DeleteLargeDepth();
    m_largeDepthSize = {};
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();)
    {
        const bool usesBackBuffer = m_backBuffer != nullptr && std::get<0>(it->first) == m_backBuffer->name;
        if (usesBackBuffer || std::get<2>(it->first) == m_autoDepth)
        {
            glDeleteFramebuffers(1, &it->second);
            it = m_framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
    if (m_backBuffer != nullptr)
    {
        glDeleteTextures(1, &m_backBuffer->name);
        m_backBuffer->name = 0;
        // Handles on the old back buffer stay valid objects but name nothing now.
        qxGLTextureResource* const backBuffer = std::exchange(m_backBuffer, nullptr);
        if (const std::unique_ptr<qxGLTextureResource> last = DropReference(backBuffer))
        {
            ForgetResource(last.get());
        }
        else
        {
            std::erase(m_textures, backBuffer);
            backBuffer->device = nullptr;
        }
    }
    glDeleteTextures(1, &m_frontTexture);
    glDeleteFramebuffers(1, &m_frontFramebuffer);
    glDeleteRenderbuffers(1, &m_autoDepth);
    m_frontTexture = m_frontFramebuffer = m_autoDepth = 0;
}

void qxGLVideo::AddResetListener(qxResetListener* listener)
{
    m_listeners.push_back(listener);
}

void qxGLVideo::RemoveResetListener(qxResetListener* listener)
{
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

void qxGLVideo::SetGamma(float brightness, float contrast)
{
    m_gammaRamp = BuildGammaRamp(brightness, contrast);
    ApplyGamma();
}

void qxGLVideo::ApplyGamma()
{
    if (!m_created)
        return;
    glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RED, GL_UNSIGNED_SHORT, m_gammaRamp.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    m_samplerDirty = kAllStages;
}

qxShader* qxGLVideo::LoadShader(const qxString& name)
{
    return m_shaderLoader != nullptr ? m_shaderLoader(this, name) : nullptr;
}

uint32_t qxGLVideo::FramebufferFor(qxGLTexture* target, qxGLDepthStencil* depth)
{
    const qxGLTextureResource* const resource = target != nullptr ? target->GetResource() : m_backBuffer;
    const int32_t part = target != nullptr ? target->GetPartIndex() : -1;
    if (resource == nullptr || resource->name == 0)
        return 0;
    const uint32_t depthName = depth != nullptr ? depth->GetName() : AutoDepthFor(*resource);
    const auto key = std::make_tuple(resource->name, part, depthName);
    const auto found = m_framebuffers.find(key);
    if (found != m_framebuffers.end())
        return found->second;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (resource->target == GL_TEXTURE_CUBE_MAP)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::max(0, part)), resource->name,
                               0);
    else if (resource->target == GL_TEXTURE_3D)
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, resource->name, 0, std::max(0, part));
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resource->name, 0);
    const bool hasStencil = depth == nullptr || depth->GetFormat() == qxFormatD24S8;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depthName);
    m_framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

uint32_t qxGLVideo::AutoDepthFor(const qxGLTextureResource& target)
{
    // GL draws only where every attachment reaches: a target larger than the back buffer (a 512 cube face in a
    // small window) gets a depth buffer of its own that covers it, which it shares with other large targets.
    if (&target == m_backBuffer || (target.width <= m_backBufferSize.x && target.height <= m_backBufferSize.y))
        return m_autoDepth;
    if (m_largeDepth != 0 && target.width <= m_largeDepthSize.x && target.height <= m_largeDepthSize.y)
        return m_largeDepth;
    DeleteLargeDepth();
    m_largeDepthSize = {std::max(target.width, m_largeDepthSize.x), std::max(target.height, m_largeDepthSize.y)};
    glGenRenderbuffers(1, &m_largeDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_largeDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_largeDepthSize.x, m_largeDepthSize.y);
    return m_largeDepth;
}

void qxGLVideo::DeleteLargeDepth()
{
    if (m_largeDepth == 0)
        return;
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();)
    {
        if (std::get<2>(it->first) == m_largeDepth)
        {
            glDeleteFramebuffers(1, &it->second);
            it = m_framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
    glDeleteRenderbuffers(1, &m_largeDepth);
    m_largeDepth = 0;
    m_targetsDirty = true;
}

void qxGLVideo::BindTargets()
{
    if (!m_targetsDirty)
        return;
    m_targetsDirty = false;
    auto* const target = dynamic_cast<qxGLTexture*>(m_renderTargets.back());
    auto* const depth = dynamic_cast<qxGLDepthStencil*>(m_depthStencils.back());
    glBindFramebuffer(GL_FRAMEBUFFER, FramebufferFor(target, depth));
    ApplyViewport();
}

void qxGLVideo::ApplyViewport()
{
    // Rows are stored top first, so the viewport's top is GL's y.
    glViewport(TruncateToInt(m_viewport.left), TruncateToInt(m_viewport.top), m_viewportWidth, m_viewportHeight);
    glDepthRange(m_minZ, m_maxZ);
}

void qxGLVideo::SetRenderTarget(qxTexture* target)
{
    m_renderTargets.back() = target;
    for (int32_t stage = 0; stage < 16; ++stage)
        SetTextureStage(stage, nullptr);
    if (target == nullptr)
        StoreViewport(qxIntRect(0, 0, m_backBufferSize.x, m_backBufferSize.y).ToRect());
    else
        StoreViewport({0.0f, 0.0f, target->GetWidth(), target->GetHeight()});
    m_minZ = 0.0f;
    m_maxZ = 1.0f;
    m_targetsDirty = true;
}

qxTexture* qxGLVideo::GetRenderTarget()
{
    return m_renderTargets.back();
}

void qxGLVideo::SetDepthStencil(qxDepthStencil* surface)
{
    m_depthStencils.back() = surface;
    m_targetsDirty = true;
}

qxDepthStencil* qxGLVideo::GetDepthStencil()
{
    return m_depthStencils.back();
}

void qxGLVideo::SetViewport(qxShaderParams* params, const qxRect& rect, float minZ, float maxZ)
{
    if (params != nullptr && m_lineShader != nullptr)
        m_lineShader->SetParent(params);
    StoreViewport(rect);
    m_minZ = minZ;
    m_maxZ = maxZ;
    m_targetsDirty = true;
}

void qxGLVideo::SetDetailLevel(int32_t level)
{
    // Every loaded material forgets its validated techniques, so each instance chooses again at its next pass.
    m_detailLevel = level;
    m_shaderLibrary.SetDetailLevel(level);
}

void qxGLVideo::SetMaxMipLevel(int32_t level)
{
    m_maxMipLevel = level;
}

void qxGLVideo::BeginScene()
{
    SetRenderState(qxRsCullMode, qxCullNone);
    m_stats = {};
    SetRenderState(qxRsFillMode, (m_caps & qxCapsWireframe) != 0 ? qxFillWireframe : qxFillSolid);
}

void qxGLVideo::Clear(uint32_t flags, const qxColor& color, float z, int32_t stencil)
{
    if (!m_created)
        return;
    BindTargets();
    const uint32_t packed = PackColor(color);
    const auto channel = [packed](int shift) { return static_cast<float>((packed >> shift) & 255) / 255.0f; };
    // Direct3D clears the viewport only: split-screen views clear their own part.
    glEnable(GL_SCISSOR_TEST);
    glScissor(TruncateToInt(m_viewport.left), TruncateToInt(m_viewport.top), m_viewportWidth, m_viewportHeight);
    GLbitfield mask = 0;
    if ((flags & qxClearTarget) != 0)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(channel(16), channel(8), channel(0), channel(24));
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & qxClearDepth) != 0)
    {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & qxClearStencil) != 0)
    {
        glStencilMask(0xFFFFFFFFu);
        glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    ForgetGLStates({kGLColorMask, kGLDepthMask, kGLStencilWriteMask});
    m_statesDirty = true;
}

void qxGLVideo::EndScene()
{
}

void qxGLVideo::Present()
{
    if (!m_created || !MakeCurrent())
        return;
    const GLuint back = FramebufferFor(nullptr, nullptr);
    const qxIntPoint size = m_backBufferSize;
    // Keep what is shown for read-back: the back buffer's contents are free game after a present.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, back);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_frontFramebuffer);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);

    int32_t width = 0;
    int32_t height = 0;
    m_context->GetDrawableSize(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_context->GetPresentFramebuffer());
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(m_presentProgram);
    glUniform1i(glGetUniformLocation(m_presentProgram, "picture"), 0);
    glUniform1i(glGetUniformLocation(m_presentProgram, "ramp"), 1);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, m_backBuffer->name);
    glActiveTexture(GL_TEXTURE1);
    glBindSampler(1, 0);
    glBindTexture(GL_TEXTURE_2D, m_gammaTexture);
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    m_context->SwapBuffers();

    ForgetGLStates({kGLDepthTest, kGLBlend, kGLCullFace, kGLStencilTest, kGLColorMask, kGLPolygonMode});
    m_unitSamplers[0] = m_unitSamplers[1] = kUnknownBinding;
    m_statesDirty = true;
    m_targetsDirty = true;
    m_samplerDirty = kAllStages;
    m_appliedProgram = 0;
    PollOcclusionQueries(false);
}

bool qxGLVideo::ReadFrontBuffer(std::vector<uint32_t>& pixels)
{
    if (!m_created || !MakeCurrent() || m_viewportWidth <= 0 || m_viewportHeight <= 0)
        return false;
    pixels.assign(static_cast<size_t>(m_viewportWidth) * static_cast<size_t>(m_viewportHeight), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frontFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Rows of the viewport's width even where a viewport beyond the window leaves part of them black.
    glPixelStorei(GL_PACK_ROW_LENGTH, m_viewportWidth);
    // The client area from its top-left corner, as large as the viewport: what a screen grab of the window
    // gives. The front copy's rows run top first like every target's.
    glReadPixels(0, 0, std::min(m_viewportWidth, m_backBufferSize.x), std::min(m_viewportHeight, m_backBufferSize.y),
                 GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    m_targetsDirty = true;
    return glGetError() == GL_NO_ERROR;
}

bool qxGLVideo::ReadRenderTarget(qxTexture* target, std::vector<uint32_t>& pixels)
{
    auto* const texture = dynamic_cast<qxGLTexture*>(target);
    if (texture == nullptr || !MakeCurrent())
        return false;
    return ReadTextureLevel(texture->GetResource(), texture->GetPartIndex(), 0, pixels);
}

bool qxGLVideo::ReadTextureLevel(qxGLTextureResource* resource, int32_t part, int32_t level, std::vector<uint32_t>& out)
{
    if (resource == nullptr || resource->name == 0 || level < 0 || level >= resource->levels ||
        (resource->d3dFormat != qxD3DA8R8G8B8 && resource->d3dFormat != qxD3DX8R8G8B8))
        return false;
    const int32_t width = std::max(1, resource->width >> level);
    const int32_t height = std::max(1, resource->height >> level);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (resource->target == GL_TEXTURE_CUBE_MAP)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::max(0, part)), resource->name,
                               level);
    else if (resource->target == GL_TEXTURE_3D)
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, resource->name, level, std::max(0, part));
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resource->name, level);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok)
    {
        std::vector<uint32_t> level0(static_cast<size_t>(width) * static_cast<size_t>(height));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, level0.data());
        // The image may be smaller than the surface it was placed in.
        const int32_t imageWidth = level == 0 ? std::min(width, resource->imageWidth) : width;
        const int32_t imageHeight = level == 0 ? std::min(height, resource->imageHeight) : height;
        out.resize(static_cast<size_t>(imageWidth) * static_cast<size_t>(imageHeight));
        for (int32_t y = 0; y < imageHeight; ++y)
            std::copy_n(level0.begin() + y * width, imageWidth, out.begin() + y * imageWidth);
        if (resource->d3dFormat == qxD3DX8R8G8B8)
            for (uint32_t& pixel : out)
                pixel |= 0xFF000000u;
        ok = glGetError() == GL_NO_ERROR;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    m_targetsDirty = true;
    return ok;
}

bool VideoWantsOpenGLWindow()
{
    const char* const choice = std::getenv("MORVANE_VIDEO");
    return choice == nullptr || std::strcmp(choice, "null") != 0;
}

qxGLContext* MakeWindowContext(qxWindow* window, qxIntPoint size)
{
    qxPlatformWindow* const platform = window != nullptr ? window->GetPlatformWindow() : nullptr;
    void* const native = platform != nullptr ? platform->GetNativeHandle() : nullptr;
    if (native != nullptr)
    {
        if (qxGLContext* const context = qxGLContext::CreateForWindow(static_cast<SDL_Window*>(native)))
            return context;
        LogWarning("GLVideo: The window has no OpenGL context; drawing off screen");
    }
    return qxGLContext::CreateHeadless(size.x, size.y);
}

qxVideoDevice* CreateVideoDevice(const qxWindow* window)
{
    if (!VideoWantsOpenGLWindow())
    {
        LogInfo("GLVideo: MORVANE_VIDEO=null, drawing without a screen");
        return new qxNullVideoDevice();
    }
    // A window already shown with OpenGL, or a display server, says there is GL. Only without
    // either is a headless context tried (EGL on Mesa needs no display): the probe starts a second driver
    // instance, a good share of the program's start-up.
    const bool openGLWindow = window != nullptr && window->IsOpenGL();
    const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!openGLWindow && !display && !std::unique_ptr<qxGLContext>(qxGLContext::CreateHeadless(1, 1)))
    {
        LogWarning("GLVideo: OpenGL 3.3 is not available, drawing without a screen");
        return new qxNullVideoDevice();
    }
    // The device this chooses loads materials through the material system.
    auto* const device = new qxGLVideo();
    device->SetShaderLoader(qxMaterialShader::Load);
    return device;
}

// qxGLVideo: creation and reset, frames and presentation, caches, bindings and draws.
#include "qxGLVideo.h"

#include "qxEngine.h"
#include "qxFixedFunctionGLSL.h"
#include "qxGLContext.h"
#include "qxGLDepthStencil.h"
#include "qxGLIndexBuffer.h"
#include "qxGLTexture.h"
#include "qxGLVertexBuffer.h"
#include "qxGLVertexDeclaration.h"
#include "qxLinkedPrograms.h"
#include "qxLog.h"
#include "qxMaterialShader.h"
#include "qxNullVideoDevice.h"
#include "qxOcclusionQuery.h"
#include "qxPlatformWindow.h"
#include "qxResetListener.h"
#include "qxShader.h"
#include "qxShaderInstance.h"
#include "qxShaderParams.h"
#include "qxTextureFormats.h"
#include "qxWindow.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr uint32_t kUnknownState = 0xFDFDFDFDu;
// A texture unit's sampler binding that is not known.
constexpr uint32_t kUnknownBinding = 0xFFFFFFFFu;
constexpr int32_t kVertexRegisters = 256;
constexpr int32_t kPixelRegisters = 128;

qxGLVideo::ShaderLoader g_shaderLoader = nullptr;
qxGLVideo::ContextMaker g_contextMaker = MakeWindowContext;

// Every program gets this ahead of its own source. Vertex programs pass their clip-space position through
// qx_FixClip, which moves pixel centres onto integer coordinates, maps depth 0..1 onto GL's -1..1 and
// turns the picture upside down so that row 0 of every target is its top row.
const char* const kVertexPrelude = R"(#version 330 core
uniform vec4 qx_ClipFix;
vec4 qx_FixClip(vec4 p)
{
    p.xy += qx_ClipFix.xy * p.w;
    p.y = -p.y;
    p.z = p.z * 2.0 - p.w;
    return p;
}
#line 1
)";
// Core GL has no alpha test: fragment programs end with qx_AlphaTest on their output alpha, which applies
// the alpha-test render states as Direct3D compares them, on 8-bit values.
const char* const kFragmentPrelude = R"(#version 330 core
uniform vec2 qx_AlphaTestState;
void qx_AlphaTest(float alpha)
{
    int function = int(qx_AlphaTestState.x);
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    float reference = qx_AlphaTestState.y;
    bool pass = function <= 0 || function == 8 || (function == 2 && a < reference) ||
                (function == 3 && a == reference) || (function == 4 && a <= reference) ||
                (function == 5 && a > reference) || (function == 6 && a != reference) ||
                (function == 7 && a >= reference);
    if (!pass)
        discard;
}
#line 1
)";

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

struct GLFormat
{
    int32_t d3d;
    GLenum internal;
    GLenum format;
    GLenum type;
    std::array<GLint, 4> swizzle;
};

constexpr std::array<GLint, 4> kIdentity{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

const std::array<GLFormat, 18> kGLFormats{{
    {qxD3DA8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, kIdentity},
    {qxD3DX8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {qxD3DR8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, kIdentity},
    {qxD3DR5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kIdentity},
    {qxD3DA4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kIdentity},
    {qxD3DA8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}},
    {qxD3DL8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}},
    {qxD3DL16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {GL_RED, GL_RED, GL_RED, GL_ONE}},
    {qxD3DDXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, kIdentity},
    {qxD3DDXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, kIdentity},
    {qxD3DDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, kIdentity},
    {qxD3DR16F, GL_R16F, GL_RED, GL_HALF_FLOAT, kIdentity},
    {qxD3DR32F, GL_R32F, GL_RED, GL_FLOAT, kIdentity},
    {qxD3DA16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, kIdentity},
    {qxD3DA32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, kIdentity},
    {qxD3DD16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, kIdentity},
    {qxD3DD24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, kIdentity},
    {qxD3DD32, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, kIdentity},
}};

const GLFormat* FindGLFormat(int32_t d3dFormat)
{
    for (const GLFormat& format : kGLFormats)
    {
        if (format.d3d == d3dFormat)
            return &format;
    }
    return nullptr;
}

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

GLenum PrimitiveMode(int32_t type)
{
    switch (type)
    {
    case qxPointList:
        return GL_POINTS;
    case qxLineList:
        return GL_LINES;
    case qxLineStrip:
        return GL_LINE_STRIP;
    case qxTriangleList:
        return GL_TRIANGLES;
    case qxTriangleStrip:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLE_FAN;
    }
}

// Usage and pool of a vertex or index buffer: video memory is managed unless the buffer is rewritten every
// frame; buffers in system memory are the ones software vertex processing reads.
std::pair<int32_t, int32_t> BufferPlacement(bool dynamic, bool videoMemory)
{
    const int32_t usage = qxUsageWriteOnly | (dynamic ? qxUsageDynamic : 0);
    if (!videoMemory)
        return {usage | qxUsageSoftwareProcessing, qxPoolSystemMemory};
    return {usage, dynamic ? qxPoolDefault : qxPoolManaged};
}

// The render state's value, or Direct3D's default for one the engine never set.
uint32_t StateOr(const std::array<uint32_t, qxRenderStateCount>& states, int32_t state, uint32_t fallback)
{
    const uint32_t value = states[static_cast<size_t>(state)];
    return value == kUnknownState ? fallback : value;
}

uint32_t CompileShader(GLenum stage, const char* prelude, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    const char* const parts[] = {prelude, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
        LogWarning("GLVideo: Program does not compile: %s", qxString(text));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

uint32_t LinkProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexPrelude, vertexSource);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentPrelude, fragmentSource);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0)
    {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE)
        {
            char text[1024] = {};
            glGetProgramInfoLog(program, sizeof(text), nullptr, text);
            LogWarning("GLVideo: Program does not link: %s", qxString(text));
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex != 0)
        glDeleteShader(vertex);
    if (fragment != 0)
        glDeleteShader(fragment);
    return program;
}

// The size of a uniform array the program declares (0 when it declares none).
int32_t UniformArraySize(GLuint program, const char* name)
{
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char text[64] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(text), nullptr, &size, &type, text);
        const size_t length = std::strlen(name);
        if (std::strncmp(text, name, length) == 0 && (text[length] == 0 || text[length] == '['))
            return size;
    }
    return 0;
}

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

int32_t VertexAttributeLocation(int32_t usage, int32_t usageIndex)
{
    switch (usage)
    {
    case 0:
        return usageIndex == 0 ? 0 : -1; // position
    case 1:
        return usageIndex == 0 ? 1 : -1; // blend weights
    case 2:
        return usageIndex == 0 ? 2 : -1; // blend indices
    case 3:
        return usageIndex == 0 ? 3 : -1; // normal
    case 10:
        return usageIndex < 2 ? 4 + usageIndex : -1; // colours 0 and 1
    case 6:
        return usageIndex == 0 ? 6 : -1; // tangent
    case 7:
        return usageIndex == 0 ? 7 : -1; // binormal
    case 5:
        return usageIndex < 8 ? 8 + usageIndex : -1; // texture coordinates 0 to 7
    default:
        return -1;
    }
}

void qxGLVideo::SetContextMaker(ContextMaker maker)
{
    g_contextMaker = maker;
}

void qxGLVideo::SetShaderLoader(ShaderLoader loader)
{
    g_shaderLoader = loader;
}

qxGLVideo::qxGLVideo(qxGLContext* context) : m_context(context)
{
    m_gammaRamp = BuildGammaRamp(0.0f, 0.0f);
    m_caps &= ~qxCapsWireframe;
    ResetCaches();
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
        return;
    delete m_lineShader;
    delete m_lineDeclaration;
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
        if (g_contextMaker != nullptr)
            m_context.reset(g_contextMaker(window, size));
        if (!m_context)
        {
            LogWarning("GLVideo: Cannot create renderer.");
            return false;
        }
    }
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
    m_lineDeclaration = CreateVertexDeclaration(line);
    m_lineShader = LoadShader(u"qxLine.QXS");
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
    // Every mode the GL path renders in is 32 bits per pixel.
    std::vector<qxGLDisplayMode> modes;
    m_context->GetDisplayModes(modes);
    m_displayModes.clear();
    for (const qxGLDisplayMode& mode : modes)
        m_displayModes.push_back({mode.width, mode.height, 32});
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
        if (--m_backBuffer->references <= 0)
        {
            ForgetResource(m_backBuffer);
            delete m_backBuffer;
        }
        else
        {
            std::erase(m_textures, m_backBuffer);
            m_backBuffer->device = nullptr;
        }
        m_backBuffer = nullptr;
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

qxTexture* qxGLVideo::CreateTexture(const qxTextureDesc& desc)
{
    if (desc.kind != qxTexture2D && desc.kind != qxTextureCube && desc.kind != qxTextureVolume)
        return nullptr;
    if (!MakeCurrent())
        return nullptr;
    int32_t usage = 0;
    if (desc.dynamic)
        usage |= qxUsageDynamic;
    if (desc.renderTarget)
        usage |= qxUsageRenderTarget;
    if (desc.generateMipmaps)
        usage |= qxUsageAutoGenMipmap;
    const int32_t resourceType = desc.kind == qxTextureCube     ? qxResourceCubeTexture
                                 : desc.kind == qxTextureVolume ? qxResourceVolumeTexture
                                                                : qxResourceTexture;
    const int32_t format = ChooseTextureFormat(ToD3DFormat(desc.format), usage, resourceType);
    if (format == qxD3DUnknown && desc.kind != qxTextureVolume)
        return nullptr;

    auto* const resource = new qxGLTextureResource();
    resource->device = this;
    resource->kind = desc.kind;
    resource->d3dFormat = format;
    resource->usage = usage;
    resource->pool = desc.dynamic || desc.renderTarget ? qxPoolDefault : qxPoolManaged;
    resource->imageWidth = desc.imageWidth;
    resource->imageHeight = desc.kind == qxTextureCube ? desc.imageWidth : desc.imageHeight;
    resource->width = desc.kind == qxTexture2D ? desc.surfaceWidth : desc.imageWidth;
    resource->height = desc.kind == qxTexture2D ? desc.surfaceHeight : resource->imageHeight;
    resource->depth = desc.kind == qxTextureVolume ? std::max(1, desc.surfaceWidth) : 1;
    // No level count asks for the whole chain, down to 1 x 1.
    int32_t chain = 1;
    while ((std::max({resource->width, resource->height, resource->depth}) >> chain) > 0)
        ++chain;
    resource->levels = desc.levels > 0 ? std::min(desc.levels, chain) : chain;
    resource->target = desc.kind == qxTextureCube     ? GL_TEXTURE_CUBE_MAP
                       : desc.kind == qxTextureVolume ? GL_TEXTURE_3D
                                                      : GL_TEXTURE_2D;
    const GLFormat* const gl = FindGLFormat(format);
    const char* failure = desc.kind == qxTextureCube     ? "GLVideo: Failed creating cube texture"
                          : desc.kind == qxTextureVolume ? "GLVideo: Failed creating volume texture"
                                                         : "GLVideo: Failed creating texture";
    const char* success = desc.kind == qxTextureCube     ? "GLVideo: Cube texture created"
                          : desc.kind == qxTextureVolume ? "GLVideo: Volume texture created"
                                                         : "GLVideo: Texture created";
    const bool sizeOk = resource->width > 0 && resource->height > 0 && resource->width <= 16384 &&
                        resource->height <= 16384 && resource->depth <= 2048;
    if (gl != nullptr && sizeOk)
    {
        while (glGetError() != GL_NO_ERROR)
        {
        }
        glGenTextures(1, &resource->name);
        glBindTexture(resource->target, resource->name);
        glTexParameteri(resource->target, GL_TEXTURE_MAX_LEVEL, resource->levels - 1);
        glTexParameteriv(resource->target, GL_TEXTURE_SWIZZLE_RGBA, gl->swizzle.data());
        const bool block = IsBlockFormat(format);
        for (int32_t level = 0; level < resource->levels; ++level)
        {
            const GLsizei w = std::max(1, resource->width >> level);
            const GLsizei h = std::max(1, resource->height >> level);
            const GLsizei d = std::max(1, resource->depth >> level);
            const GLsizei blockBytes = ((w + 3) / 4) * ((h + 3) / 4) * (format == qxD3DDXT1 ? 8 : 16);
            if (desc.kind == qxTextureVolume)
                glTexImage3D(GL_TEXTURE_3D, level, static_cast<GLint>(gl->internal), w, h, d, 0,
                             block ? GL_RGBA : gl->format, block ? GL_UNSIGNED_BYTE : gl->type, nullptr);
            for (int32_t face = 0; face < (desc.kind == qxTextureCube ? 6 : 1) && desc.kind != qxTextureVolume; ++face)
            {
                const GLenum target = desc.kind == qxTextureCube
                                          ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face)
                                          : GL_TEXTURE_2D;
                if (block)
                {
                    std::vector<uint8_t> zeros(static_cast<size_t>(blockBytes));
                    glCompressedTexImage2D(target, level, gl->internal, w, h, 0, blockBytes, zeros.data());
                }
                else
                {
                    glTexImage2D(target, level, static_cast<GLint>(gl->internal), w, h, 0, gl->format, gl->type,
                                 nullptr);
                }
            }
        }
        glBindTexture(resource->target, 0);
        InvalidateTextureUnits();
        if (glGetError() != GL_NO_ERROR)
        {
            glDeleteTextures(1, &resource->name);
            resource->name = 0;
        }
    }
    if (resource->name == 0)
        LogWarning(failure);
    else
        LogInfo(success);
    m_textures.push_back(resource);
    resource->references = 1;
    auto* const handle = new qxGLTexture(desc.kind, resource);
    if (desc.kind == qxTextureCube)
        for (int32_t face = 0; face < 6; ++face)
            resource->parts.push_back(std::make_unique<qxGLTexture>(qxTextureCubeFace, resource, face));
    if (desc.kind == qxTextureVolume)
        for (int32_t slice = 0; slice < resource->depth; ++slice)
            resource->parts.push_back(std::make_unique<qxGLTexture>(qxTextureVolumeSlice, resource, slice));
    return handle;
}

qxTexture* qxGLVideo::CreateRenderSurface(const qxTextureDesc& desc)
{
    if (!MakeCurrent())
        return nullptr;
    const int32_t format = ToD3DFormat(desc.format);
    const GLFormat* const gl = FindGLFormat(format);
    auto* const resource = new qxGLTextureResource();
    resource->device = this;
    resource->kind = qxTextureSurface;
    resource->target = GL_TEXTURE_2D;
    resource->d3dFormat = format;
    resource->usage = qxUsageRenderTarget;
    resource->imageWidth = resource->width = desc.imageWidth;
    resource->imageHeight = resource->height = desc.imageHeight;
    if (gl != nullptr && !IsBlockFormat(format) && !IsDepthFormat(format) && desc.imageWidth > 0 &&
        desc.imageHeight > 0 && desc.imageWidth <= 16384 && desc.imageHeight <= 16384)
    {
        glGenTextures(1, &resource->name);
        glBindTexture(GL_TEXTURE_2D, resource->name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gl->swizzle.data());
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl->internal), desc.imageWidth, desc.imageHeight, 0,
                     gl->format, gl->type, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        InvalidateTextureUnits();
    }
    if (resource->name == 0)
        LogWarning("GLVideo: Failed creating texture");
    resource->references = 1;
    m_textures.push_back(resource);
    return new qxGLTexture(qxTextureSurface, resource);
}

qxShader* qxGLVideo::LoadShader(const qxString& name)
{
    return g_shaderLoader != nullptr ? g_shaderLoader(this, name) : nullptr;
}

qxVertexBuffer* qxGLVideo::CreateVertexBuffer(int32_t stride, int32_t count, bool dynamic, bool videoMemory)
{
    if (!MakeCurrent())
        return nullptr;
    const auto [usage, pool] = BufferPlacement(dynamic, videoMemory);
    auto* const buffer = new qxGLVertexBuffer(this, stride, count, usage, pool);
    m_vertexBuffers.push_back(buffer);
    return buffer;
}

qxIndexBuffer* qxGLVideo::CreateIndexBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic, bool videoMemory)
{
    if (!MakeCurrent())
        return nullptr;
    const auto [usage, pool] = BufferPlacement(dynamic, videoMemory);
    auto* const buffer = new qxGLIndexBuffer(this, indexCount, vertexCount <= 65536, usage, pool);
    m_indexBuffers.push_back(buffer);
    return buffer;
}

qxVertexDeclaration* qxGLVideo::CreateVertexDeclaration(const std::vector<qxVertexElement>& elements)
{
    for (qxGLSharedDeclaration* shared : m_declarations)
    {
        if (shared->elements == elements)
            return new qxGLVertexDeclaration(shared);
    }
    // Every element type has a GL attribute format; the end marker GL needs none of.
    for (const qxVertexElement& element : elements)
    {
        if (element.type > 16)
        {
            LogInfo("GLVideo: Failed creating vertexformat");
            return nullptr;
        }
    }
    auto* const shared = new qxGLSharedDeclaration();
    shared->device = this;
    shared->elements = elements;
    m_declarations.push_back(shared);
    LogInfo("GLVideo: VertexFormat created");
    return new qxGLVertexDeclaration(shared);
}

void qxGLVideo::ReleaseDeclaration(qxGLSharedDeclaration* shared)
{
    std::erase(m_declarations, shared);
}

void qxGLVideo::ForgetDeclarationHandle(const qxGLVertexDeclaration* declaration)
{
    if (m_declaration != declaration)
        return;
    m_declaration = nullptr;
    m_layoutDirty = true;
}

qxDepthStencil* qxGLVideo::CreateDepthStencil(qxIntPoint size, int32_t format, bool discard, qxTexture* renderTarget)
{
    if (!MakeCurrent())
        return nullptr;
    const int32_t targetFormat = renderTarget != nullptr ? ToD3DFormat(renderTarget->GetFormat()) : qxD3DA8R8G8B8;
    const int32_t chosen = ChooseDepthFormat(ToD3DFormat(format), targetFormat);
    auto* const surface =
        chosen != qxD3DUnknown ? new qxGLDepthStencil(this, size.x, size.y, chosen, discard) : nullptr;
    if (surface == nullptr || !surface->IsValid())
    {
        LogWarning("GLVideo: Failed creating DepthStencil surface");
        LogWarning("GLVideo: Size = %d, %d", size.x, size.y);
        LogWarning("GLVideo: Format = %d", chosen);
        LogWarning("GLVideo: AutoDiscard = %d", discard ? 1 : 0);
        delete surface;
        return nullptr;
    }
    LogInfo("GLVideo: DepthStencil surface created");
    m_depthSurfaces.push_back(surface);
    return surface;
}

void qxGLVideo::UnbindTextureHandle(const qxTexture* handle)
{
    for (qxTexture*& bound : m_stageTextures)
    {
        if (bound == handle)
            bound = nullptr;
    }
}

void qxGLVideo::ForgetResource(qxGLTextureResource* resource)
{
    std::erase(m_textures, resource);
    for (qxTexture*& bound : m_stageTextures)
    {
        const auto* const texture = dynamic_cast<qxGLTexture*>(bound);
        if (texture != nullptr && texture->GetResource() == resource)
            bound = nullptr;
    }
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();)
    {
        if (resource->name != 0 && std::get<0>(it->first) == resource->name)
        {
            glDeleteFramebuffers(1, &it->second);
            it = m_framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (qxTexture*& target : m_renderTargets)
    {
        const auto* const texture = dynamic_cast<qxGLTexture*>(target);
        if (texture != nullptr && texture->GetResource() == resource)
        {
            target = nullptr;
            m_targetsDirty = true;
        }
    }
}

void qxGLVideo::ForgetVertexBuffer(qxGLVertexBuffer* buffer)
{
    std::erase(m_vertexBuffers, buffer);
    for (qxGLVertexBuffer*& stream : m_streams)
    {
        if (stream == buffer)
        {
            stream = nullptr;
            m_layoutDirty = true;
        }
    }
}

void qxGLVideo::ForgetIndexBuffer(qxGLIndexBuffer* buffer)
{
    std::erase(m_indexBuffers, buffer);
    // Its name goes back to GL and may come again for another buffer.
    if (buffer->GetName() == m_boundElements)
        m_boundElements = 0;
    if (m_indices == buffer)
        m_indices = nullptr;
}

void qxGLVideo::ForgetDepthStencil(qxGLDepthStencil* surface)
{
    std::erase(m_depthSurfaces, surface);
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();)
    {
        if (std::get<2>(it->first) == surface->GetName())
        {
            glDeleteFramebuffers(1, &it->second);
            it = m_framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (qxDepthStencil*& entry : m_depthStencils)
    {
        if (entry == surface)
        {
            entry = nullptr;
            m_targetsDirty = true;
        }
    }
}

uint32_t qxGLVideo::FramebufferFor(qxGLTexture* target, qxGLDepthStencil* depth)
{
    const qxGLTextureResource* const resource = target != nullptr ? target->GetResource() : m_backBuffer;
    const int32_t part = target != nullptr ? target->GetPartIndex() : -1;
    const uint32_t depthName = depth != nullptr ? depth->GetName() : m_autoDepth;
    if (resource == nullptr || resource->name == 0)
        return 0;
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

void qxGLVideo::SetStreamSource(int32_t stream, qxVertexBuffer* buffer)
{
    if (stream < 0 || stream >= 16)
        return;
    if (buffer == nullptr)
    {
        if (static_cast<size_t>(stream) < m_streams.size())
        {
            m_streams.resize(static_cast<size_t>(stream));
            m_layoutDirty = true;
        }
        return;
    }
    if (static_cast<size_t>(stream) >= m_streams.size())
        m_streams.resize(static_cast<size_t>(stream) + 1, nullptr);
    auto* const own = dynamic_cast<qxGLVertexBuffer*>(buffer);
    if (m_streams[static_cast<size_t>(stream)] != own)
    {
        m_streams[static_cast<size_t>(stream)] = own;
        m_layoutDirty = true;
    }
}

void qxGLVideo::SetIndices(qxIndexBuffer* buffer)
{
    m_indices = dynamic_cast<qxGLIndexBuffer*>(buffer);
}

void qxGLVideo::SetVertexDeclaration(qxVertexDeclaration* declaration)
{
    auto* const own = dynamic_cast<qxGLVertexDeclaration*>(declaration);
    if (own != m_declaration &&
        (own == nullptr || m_declaration == nullptr || own->GetShared() != m_declaration->GetShared()))
        m_layoutDirty = true;
    m_declaration = own;
}

void qxGLVideo::SetShader(qxShader* shader, int32_t pass, uint32_t style)
{
    m_shader = shader;
    m_pass = pass;
    m_styleIndex = shader != nullptr ? shader->FindStyleIndexById(style) : -2;
}

void qxGLVideo::SetDetailLevel(int32_t level)
{
    // Every loaded material forgets its validated techniques, so each instance chooses again at its next pass.
    m_detailLevel = level;
    qxShaderInstance::SetDetailLevelAll(level);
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

uint32_t qxGLVideo::NewHardwareQuery()
{
    GLuint query = 0;
    glGenQueries(1, &query);
    if (query != 0)
        ++m_createdQueries;
    return query;
}

void qxGLVideo::AcquireOcclusionQuery(qxOcclusionQuery* query)
{
    if (query == nullptr)
        return;
    query->device = this;
    if (!TakeIdleQuery(*query, m_idleQueries))
    {
        // Without a context nothing can be created now, but the query is the device's all the same: listed, it
        // is forgotten when the device goes and gets its hardware query at the device's next reset.
        const bool current = MakeCurrent();
        query->hardwareQuery = current ? NewHardwareQuery() : 0;
        if (current && query->hardwareQuery == 0)
            return;
    }
    m_queries.push_back(query);
}

void qxGLVideo::ReleaseOcclusionQuery(qxOcclusionQuery* query)
{
    if (query != nullptr)
        ReleaseListedQuery(*query, m_queries, m_idleQueries);
}

void qxGLVideo::BeginOcclusionQuery(qxOcclusionQuery* query)
{
    if (query == nullptr || query->hardwareQuery == 0)
        return;
    BindTargets();
    glBeginQuery(GL_SAMPLES_PASSED, query->hardwareQuery);
}

void qxGLVideo::EndOcclusionQuery(qxOcclusionQuery* query)
{
    if (query == nullptr || query->hardwareQuery == 0)
        return;
    glEndQuery(GL_SAMPLES_PASSED);
    query->issued = true;
}

void qxGLVideo::PollOcclusionQueries(bool flush)
{
    if (!m_created)
        return;
    PollListedQueries(m_queries, [flush](uint32_t query, uint32_t& pixels) {
        GLuint available = GL_FALSE;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
        if (available != GL_TRUE && flush)
        {
            glFinish();
            glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
        }
        if (available != GL_TRUE)
            return false;
        GLuint result = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &result);
        pixels = result;
        return true;
    });
}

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

void qxGLVideo::SetTextureStageState(int32_t stage, int32_t type, uint32_t value)
{
    // Kept for the fixed-function programs, which read them when they build their shaders.
    bool dirty = false;
    if (stage >= 0 && stage < 8 && type >= 0 && type < qxTextureStageStateCount)
        SetCachedState(m_stageStates[static_cast<size_t>(stage)][static_cast<size_t>(type)], value, dirty);
}

void qxGLVideo::SetTextureStage(int32_t stage, qxTexture* texture)
{
    if (stage < 0 || stage >= 16)
        return;
    qxTexture* const frame = texture != nullptr ? texture->GetCurrentFrame() : nullptr;
    ++m_stateRequests;
    if (m_stageTextures[static_cast<size_t>(stage)] == frame)
        return;
    ++m_stateChanges;
    ++m_stats.textureBinds;
    m_stageTextures[static_cast<size_t>(stage)] = frame;
    m_samplerDirty |= 1u << stage;
    const auto* const settings = dynamic_cast<const qxGLTexture*>(frame);
    if (settings == nullptr)
        return;
    float bias = settings->GetMipLodBias();
    uint32_t biasBits = 0;
    std::memcpy(&biasBits, &bias, sizeof(biasBits));
    SetSamplerState(stage, 1, static_cast<uint32_t>(settings->GetAddressU()));
    SetSamplerState(stage, 2, static_cast<uint32_t>(settings->GetAddressV()));
    SetSamplerState(stage, 3, static_cast<uint32_t>(settings->GetAddressW()));
    SetSamplerState(stage, 6, static_cast<uint32_t>(settings->GetMinFilter()));
    SetSamplerState(stage, 5, static_cast<uint32_t>(settings->GetMagFilter()));
    SetSamplerState(stage, 7, static_cast<uint32_t>(settings->GetMipFilter()));
    SetSamplerState(stage, 8, biasBits);
    SetSamplerState(stage, 10, static_cast<uint32_t>(settings->GetMaxAnisotropy()));
    SetSamplerState(stage, 9, static_cast<uint32_t>(m_maxMipLevel));
}

void qxGLVideo::SetConstants(ConstantBank& bank, int32_t first, int32_t count, const qxShaderParam* param,
                             const void* data, int32_t bytes)
{
    const int32_t registers = static_cast<int32_t>(bank.trackedParam.size());
    if (data == nullptr || first < 0 || count <= 0 || count > registers - first)
        return;
    const size_t head = static_cast<size_t>(first);
    const size_t tail = static_cast<size_t>(first + count - 1);
    if (param != nullptr && bank.trackedParam[head] == param && bank.trackedParam[tail] == param &&
        bank.trackedChange[head] == param->changeCount && bank.trackedChange[tail] == param->changeCount)
        return;
    for (size_t r = head; r <= tail; ++r)
    {
        bank.trackedParam[r] = nullptr;
        bank.trackedChange[r] = 0;
    }
    bank.trackedParam[head] = bank.trackedParam[tail] = param;
    bank.trackedChange[head] = bank.trackedChange[tail] = param != nullptr ? param->changeCount : 0;
    const size_t length = static_cast<size_t>(std::clamp(bytes, 0, count * 16));
    float* const shadow = bank.shadow.data() + head * 4;
    if (std::memcmp(shadow, data, length) == 0)
    {
        ++m_stats.constantsSkipped;
        return;
    }
    std::memcpy(shadow, data, length);
    ++bank.generation;
    std::fill_n(bank.changed.begin() + static_cast<std::ptrdiff_t>(head), (length + 15) / 16, bank.generation);
    ++m_stats.constantsUploaded;
}

void qxGLVideo::SetVertexConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                                   int32_t bytes)
{
    SetConstants(m_vertexBank, first, count, param, data, bytes);
}

void qxGLVideo::SetPixelConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                                  int32_t bytes)
{
    SetConstants(m_pixelBank, first, count, param, data, bytes);
}

size_t qxGLVideo::IntegerValuesFor(std::string_view name)
{
    const auto found = m_integerNames.find(name);
    if (found != m_integerNames.end())
        return found->second;
    m_integers.emplace_back();
    m_integerNames.emplace(std::string(name), m_integers.size() - 1);
    return m_integers.size() - 1;
}

// The integer uniforms the translator gives bool and int constants, each tied to the device's values of its
// name, which grow here to the uniform's size so that uploads never need to.
std::vector<qxGLVideo::Program::IntegerUniform> qxGLVideo::FindIntegerUniforms(uint32_t program)
{
    std::vector<Program::IntegerUniform> list;
    GLint count = 0;
    GLint longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<char> text(static_cast<size_t>(std::max(longest, 1)) + 1, 0);
    for (GLint i = 0; i < count; ++i)
    {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(text.size()), &length, &size, &type,
                           text.data());
        std::string name(text.data(), static_cast<size_t>(length));
        if (name.rfind("qx_k_", 0) != 0 || (type != GL_INT_VEC4 && type != GL_UNSIGNED_INT_VEC4))
            continue;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            name.resize(name.size() - 3);
        const size_t values = IntegerValuesFor(name);
        std::vector<int32_t>& words = m_integers[values].words;
        words.resize(std::max(words.size(), static_cast<size_t>(size) * 4), 0);
        list.push_back({glGetUniformLocation(program, name.c_str()), values, size, type == GL_UNSIGNED_INT_VEC4});
    }
    return list;
}

void qxGLVideo::SetIntegerConstants(const char* uniform, int32_t first, int32_t count, const int32_t* words)
{
    if (uniform == nullptr || words == nullptr || first < 0 || count <= 0)
        return;
    IntegerValues& values = m_integers[IntegerValuesFor(uniform)];
    const size_t begin = static_cast<size_t>(first) * 4;
    const size_t end = begin + static_cast<size_t>(count) * 4;
    // Grows only the first time registers this far out are set, never once they have been.
    if (values.words.size() < end)
        values.words.resize(end, 0);
    if (std::equal(words, words + (end - begin), values.words.begin() + static_cast<std::ptrdiff_t>(begin)))
        return;
    std::copy(words, words + (end - begin), values.words.begin() + static_cast<std::ptrdiff_t>(begin));
    values.changed = ++m_integerGeneration;
}

bool qxGLVideo::CheckFormat(int32_t usage, int32_t resourceType, int32_t d3dFormat)
{
    if (IsDepthFormat(d3dFormat) && (usage & qxUsageRenderTarget) != 0)
        usage = (usage & ~qxUsageRenderTarget) | qxUsageDepthStencil;
    for (const FormatCheck& check : m_formatChecks)
    {
        if (check.usage == usage && check.resourceType == resourceType && check.format == d3dFormat)
            return check.result;
    }
    bool result = FindGLFormat(d3dFormat) != nullptr;
    if (IsDepthFormat(d3dFormat))
        result = (usage & qxUsageDepthStencil) != 0;
    else if ((usage & qxUsageDepthStencil) != 0)
        result = false;
    if (IsBlockFormat(d3dFormat))
        result = result && (usage & (qxUsageRenderTarget | qxUsageAutoGenMipmap)) == 0 &&
                 resourceType != qxResourceVolumeTexture && MakeCurrent() &&
                 epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    if ((usage & qxUsageRenderTarget) != 0)
    {
        static constexpr std::array<int32_t, 8> kRenderable{qxD3DA8R8G8B8,      qxD3DX8R8G8B8,     qxD3DR5G6B5,
                                                            qxD3DA4R4G4B4,      qxD3DR16F,         qxD3DR32F,
                                                            qxD3DA16B16G16R16F, qxD3DA32B32G32R32F};
        result = result && std::find(kRenderable.begin(), kRenderable.end(), d3dFormat) != kRenderable.end();
    }
    m_formatChecks.push_back({usage, resourceType, d3dFormat, result});
    return result;
}

int32_t qxGLVideo::ChooseTextureFormat(int32_t d3dFormat, int32_t usage, int32_t resourceType)
{
    return ChooseFromChain(GetFormatChain(d3dFormat),
                           [&](int32_t format) { return CheckFormat(usage, resourceType, format); });
}

int32_t qxGLVideo::ChooseDepthFormat(int32_t d3dFormat, int32_t)
{
    // Every GL depth format pairs with every colour format: only support decides.
    return ChooseFromChain(GetDepthChain(d3dFormat),
                           [&](int32_t format) { return CheckFormat(qxUsageDepthStencil, qxResourceSurface, format); });
}

uint32_t qxGLVideo::CreateProgram(const char* vertexSource, const char* fragmentSource)
{
    if (vertexSource == nullptr || fragmentSource == nullptr || !MakeCurrent())
        return 0;
    const GLuint name = LinkProgram(vertexSource, fragmentSource);
    if (name == 0)
        return 0;
    const auto constants = [name](const char* uniform, int32_t registers) {
        ConstantArray array;
        array.location = glGetUniformLocation(name, uniform);
        array.count = std::min(UniformArraySize(name, uniform), registers);
        // Drivers give an array's elements consecutive locations; a changed range is sent alone only where
        // the last element confirms it.
        if (array.location >= 0 && array.count > 0)
        {
            char last[32] = {};
            std::snprintf(last, sizeof(last), "%s[%d]", uniform, array.count - 1);
            array.consecutive = glGetUniformLocation(name, last) == array.location + array.count - 1;
        }
        return array;
    };
    Program program;
    program.name = name;
    program.vertexConstants = constants("vs_c", kVertexRegisters);
    program.pixelConstants = constants("ps_c", kPixelRegisters);
    program.clipFix = glGetUniformLocation(name, "qx_ClipFix");
    program.alphaTest = glGetUniformLocation(name, "qx_AlphaTestState");
    program.integers = FindIntegerUniforms(name);
    // Samplers are named after their stage: s0 .. s15.
    glUseProgram(name);
    for (int32_t stage = 0; stage < 16; ++stage)
    {
        char sampler[16] = {};
        std::snprintf(sampler, sizeof(sampler), "s%d", stage);
        const GLint location = glGetUniformLocation(name, sampler);
        if (location >= 0)
            glUniform1i(location, stage);
    }
    glUseProgram(0);
    m_appliedProgram = 0;
    m_programs.emplace(name, program);
    return name;
}

void qxGLVideo::DeleteProgram(uint32_t program)
{
    if (m_programs.erase(program) == 0 || !MakeCurrent())
        return;
    glDeleteProgram(program);
    if (m_program == program)
        m_program = 0;
    m_appliedProgram = 0;
}

void qxGLVideo::SetProgram(uint32_t program)
{
    m_program = program;
}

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
    wanted[kGLPolygonOffset] = bias != 0.0f || slope != 0.0f ? 1 : 0;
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

bool qxGLVideo::SendGLStates(const GLStates& wanted, size_t first, size_t count)
{
    bool differs = false;
    for (size_t slot = first; slot < first + count; ++slot)
        differs = differs || !m_glStatesKnown[slot] || m_glStates[slot] != wanted[slot];
    if (!differs)
        return false;
    for (size_t slot = first; slot < first + count; ++slot)
    {
        m_glStates[slot] = wanted[slot];
        m_glStatesKnown[slot] = true;
    }
    return true;
}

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
        enable(GL_CULL_FACE, wanted[kGLCullFace]);
        if (wanted[kGLCullFace] != 0)
            glCullFace(wanted[kGLCullFace]);
    }
    if (SendGLStates(wanted, kGLBlend))
        enable(GL_BLEND, wanted[kGLBlend]);
    if (SendGLStates(wanted, kGLBlendSource, 4))
        glBlendFuncSeparate(wanted[kGLBlendSource], wanted[kGLBlendDestination], wanted[kGLBlendSourceAlpha],
                            wanted[kGLBlendDestinationAlpha]);
    if (SendGLStates(wanted, kGLBlendOperation, 2))
        glBlendEquationSeparate(wanted[kGLBlendOperation], wanted[kGLBlendOperationAlpha]);
    if (SendGLStates(wanted, kGLBlendColor))
    {
        const uint32_t factor = wanted[kGLBlendColor];
        glBlendColor(static_cast<float>((factor >> 16) & 255) / 255.0f,
                     static_cast<float>((factor >> 8) & 255) / 255.0f, static_cast<float>(factor & 255) / 255.0f,
                     static_cast<float>(factor >> 24) / 255.0f);
    }
    if (SendGLStates(wanted, kGLPolygonOffset))
        enable(GL_POLYGON_OFFSET_FILL, wanted[kGLPolygonOffset]);
    // Direct3D's bias is in depth units; GL's in steps of the 24-bit depth buffer.
    if (wanted[kGLPolygonOffset] != 0 && SendGLStates(wanted, kGLSlopeBias, 2))
    {
        float bias = 0.0f;
        float slope = 0.0f;
        std::memcpy(&bias, &wanted[kGLDepthBias], sizeof(bias));
        std::memcpy(&slope, &wanted[kGLSlopeBias], sizeof(slope));
        glPolygonOffset(slope, bias * 16777215.0f);
    }
    if (SendGLStates(wanted, kGLColorMask))
    {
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

void qxGLVideo::ApplySamplers(int32_t stage)
{
    const size_t s = static_cast<size_t>(stage);
    m_samplerDirty &= ~(1u << stage);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    const auto* const texture = dynamic_cast<const qxGLTexture*>(m_stageTextures[s]);
    const qxGLTextureResource* const resource = texture != nullptr ? texture->GetResource() : nullptr;
    const auto bindSampler = [&](GLuint sampler) {
        if (m_unitSamplers[s] == sampler)
            return;
        glBindSampler(static_cast<GLuint>(stage), sampler);
        m_unitSamplers[s] = sampler;
    };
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
    const uint32_t mip = resource->levels > 1 ? state(7, 0) : 0;
    const GLint minFilter = mip == 0   ? (linearMin ? GL_LINEAR : GL_NEAREST)
                            : mip == 1 ? (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                       : (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
    const uint32_t biasBits = state(8, 0);
    float bias = 0.0f;
    std::memcpy(&bias, &biasBits, sizeof(bias));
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
    static constexpr std::array<GLenum, kSamplerParameters> kParameters{
        GL_TEXTURE_WRAP_S,     GL_TEXTURE_WRAP_T,   GL_TEXTURE_WRAP_R, GL_TEXTURE_MIN_FILTER,
        GL_TEXTURE_MAG_FILTER, GL_TEXTURE_LOD_BIAS, GL_TEXTURE_MIN_LOD};
    const GLuint sampler = m_samplers[s];
    std::array<uint32_t, kSamplerParameters>& sent = m_samplerParameters[s];
    for (size_t k = 0; k < kParameters.size(); ++k)
    {
        if (m_samplerParametersKnown[s] && sent[k] == wanted[k])
            continue;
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

void qxGLVideo::ApplyProgram(Program& program)
{
    if (m_appliedProgram != program.name)
    {
        glUseProgram(program.name);
        m_appliedProgram = program.name;
    }
    // Half a pixel right and down, in clip units of the current viewport.
    const std::array<float, 2> clipFix{1.0f / static_cast<float>(std::max(1, m_viewportWidth)),
                                       -1.0f / static_cast<float>(std::max(1, m_viewportHeight))};
    if (program.clipFix >= 0 && clipFix != program.clipFixValue)
    {
        glUniform4f(program.clipFix, clipFix[0], clipFix[1], 0.0f, 0.0f);
        program.clipFixValue = clipFix;
    }
    const bool alphaTest = StateOr(m_renderStates, qxRsAlphaTestEnable, 0) != 0;
    const std::array<float, 2> alpha{alphaTest ? static_cast<float>(StateOr(m_renderStates, qxRsAlphaFunc, 8)) : 0.0f,
                                     static_cast<float>(StateOr(m_renderStates, qxRsAlphaRef, 0) & 255u)};
    if (program.alphaTest >= 0 && alpha != program.alphaTestValue)
    {
        glUniform2f(program.alphaTest, alpha[0], alpha[1]);
        program.alphaTestValue = alpha;
    }
    UploadConstants(program.vertexConstants, m_vertexBank);
    UploadConstants(program.pixelConstants, m_pixelBank);
    if (!program.integers.empty() && program.integerGeneration != m_integerGeneration)
    {
        for (const Program::IntegerUniform& uniform : program.integers)
        {
            // The values hold at least the uniform's registers since the program was made.
            const IntegerValues& values = m_integers[uniform.values];
            if (values.changed <= program.integerGeneration)
                continue;
            if (uniform.isUnsigned)
                glUniform4uiv(uniform.location, uniform.count, reinterpret_cast<const GLuint*>(values.words.data()));
            else
                glUniform4iv(uniform.location, uniform.count, values.words.data());
        }
        program.integerGeneration = m_integerGeneration;
    }
}

void qxGLVideo::UploadConstants(ConstantArray& array, const ConstantBank& bank)
{
    if (array.location < 0 || array.generation == bank.generation)
        return;
    const uint64_t seen = array.generation;
    array.generation = bank.generation;
    int32_t first = 0;
    int32_t last = array.count - 1;
    if (array.consecutive && seen >= bank.whole)
    {
        // Only the registers that changed since this program last took the bank.
        while (first <= last && bank.changed[static_cast<size_t>(first)] <= seen)
            ++first;
        while (last >= first && bank.changed[static_cast<size_t>(last)] <= seen)
            --last;
    }
    if (first <= last)
        glUniform4fv(array.location + first, last - first + 1, bank.shadow.data() + static_cast<size_t>(first) * 4);
}

void qxGLVideo::ApplyVertexLayout(int32_t)
{
    if (!m_layoutDirty)
        return;
    m_layoutDirty = false;
    struct AttributeFormat
    {
        GLint size;
        GLenum type;
        GLboolean normalized;
    };
    static constexpr std::array<AttributeFormat, 17> kTypes{{
        {1, GL_FLOAT, GL_FALSE},
        {2, GL_FLOAT, GL_FALSE},
        {3, GL_FLOAT, GL_FALSE},
        {4, GL_FLOAT, GL_FALSE},
        {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},
        {4, GL_UNSIGNED_BYTE, GL_FALSE},
        {2, GL_SHORT, GL_FALSE},
        {4, GL_SHORT, GL_FALSE},
        {4, GL_UNSIGNED_BYTE, GL_TRUE},
        {2, GL_SHORT, GL_TRUE},
        {4, GL_SHORT, GL_TRUE},
        {2, GL_UNSIGNED_SHORT, GL_TRUE},
        {4, GL_UNSIGNED_SHORT, GL_TRUE},
        {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE},
        {4, GL_INT_2_10_10_10_REV, GL_TRUE},
        {2, GL_HALF_FLOAT, GL_FALSE},
        {4, GL_HALF_FLOAT, GL_FALSE},
    }};
    uint32_t enabled = 0;
    // Arrays left on from the previous layout (any, when it is not known) and fed by nothing now go off.
    const uint32_t previous = m_attributesKnown ? m_enabledAttributes : 0xFFFFu;
    const auto disableRest = [&] {
        for (GLuint location = 0; location < 16; ++location)
        {
            if ((previous & ~enabled & (1u << location)) != 0)
                glDisableVertexAttribArray(location);
        }
        m_enabledAttributes = enabled;
        m_attributesKnown = true;
    };
    if (m_declaration == nullptr)
    {
        disableRest();
        return;
    }
    for (const qxVertexElement& element : m_declaration->GetElements())
    {
        const int32_t location = VertexAttributeLocation(element.usage, element.usageIndex);
        if (location < 0 || element.type >= kTypes.size())
            continue;
        GLuint buffer = 0;
        GLsizei stride = 0;
        if (m_debugDraw)
        {
            buffer = m_debugBuffer;
            stride = 16;
        }
        else if (element.stream < m_streams.size() && m_streams[element.stream] != nullptr)
        {
            buffer = m_streams[element.stream]->GetName();
            stride = m_streams[element.stream]->GetStride();
        }
        if (buffer == 0)
            continue;
        const AttributeFormat& format = kTypes[element.type];
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        if (!m_attributesKnown || (m_enabledAttributes & (1u << location)) == 0)
            glEnableVertexAttribArray(static_cast<GLuint>(location));
        enabled |= 1u << location;
        glVertexAttribPointer(static_cast<GLuint>(location), format.size, format.type, format.normalized, stride,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(element.offset)));
    }
    disableRest();
}

bool qxGLVideo::PrepareDraw(int32_t baseVertex)
{
    const auto program = m_programs.find(m_program);
    if (!m_created || program == m_programs.end())
        return false;
    BindTargets();
    ApplyStates();
    while (m_samplerDirty != 0)
        ApplySamplers(std::countr_zero(m_samplerDirty));
    ApplyProgram(program->second);
    ApplyVertexLayout(baseVertex);
    return true;
}

template <typename DrawCall> void qxGLVideo::DrawFragments(int32_t baseVertex, bool counted, const DrawCall& draw)
{
    qxShader* const shader = m_debugDraw ? m_lineShader : m_shader;
    if (shader == nullptr)
        return;
    const int32_t style = m_debugDraw ? 0 : m_styleIndex;
    const int32_t pass = m_debugDraw ? 0 : m_pass;
    shader->BeginPass(pass, style);
    const int32_t fragments = shader->GetFragmentCount(pass, style);
    for (int32_t k = 0; k < fragments; ++k)
    {
        if (counted)
            ++m_stats.drawCalls;
        shader->ApplyFragment(pass, k, style);
        if (PrepareDraw(baseVertex))
            draw();
    }
}

void qxGLVideo::Draw(qxRange vertices, int32_t primitiveType)
{
    const int32_t primitives = PrimitiveCount(primitiveType, vertices.count);
    if (primitives <= 0 || vertices.first < 0)
        return;
    m_stats.vertices += vertices.count;
    m_stats.primitives += primitives;
    const int32_t base = !m_streams.empty() && m_streams[0] != nullptr ? m_streams[0]->GetBaseVertex() : 0;
    DrawFragments(base, true,
                  [&] { glDrawArrays(PrimitiveMode(primitiveType), base + vertices.first, vertices.count); });
}

void qxGLVideo::DrawIndexed(qxRange indices, qxRange vertices, int32_t primitiveType)
{
    const int32_t primitives = PrimitiveCount(primitiveType, indices.count);
    if (primitives <= 0)
        return;
    m_stats.vertices += vertices.count;
    m_stats.primitives += primitives;
    if (m_indices == nullptr)
        return;
    const int32_t start = m_indices->GetBaseIndex() + indices.first;
    // Indices beyond the buffer would make GL read past it.
    if (start < 0 || indices.count > m_indices->GetCount() - start)
        return;
    const int32_t base = !m_streams.empty() && m_streams[0] != nullptr ? m_streams[0]->GetBaseVertex() : 0;
    const size_t size = m_indices->Is16Bit() ? 2 : 4;
    DrawFragments(base, true, [&] {
        // The element binding belongs to the device's own vertex array, which nothing else binds into.
        if (m_boundElements != m_indices->GetName())
        {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices->GetName());
            m_boundElements = m_indices->GetName();
        }
        glDrawElementsBaseVertex(PrimitiveMode(primitiveType), indices.count,
                                 m_indices->Is16Bit() ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                 reinterpret_cast<const void*>(static_cast<size_t>(start) * size), base);
    });
}

void qxGLVideo::DrawDebug(int32_t primitiveType, const qxVector3* positions, int32_t count, const qxColor& color)
{
    if (m_lineShader == nullptr || !MakeCurrent())
        return;
    SetStreamSource(0, nullptr);
    SetVertexDeclaration(m_lineDeclaration);
    SetShader(m_lineShader, 0, 0);
    struct Vertex
    {
        float x, y, z;
        uint32_t colour;
    };
    static_assert(sizeof(Vertex) == 16);
    std::array<Vertex, 3> vertices{};
    for (int32_t i = 0; i < count; ++i)
        vertices[static_cast<size_t>(i)] = {positions[i].x, positions[i].y, positions[i].z, PackColor(color)};
    glBindBuffer(GL_ARRAY_BUFFER, m_debugBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex)) * count, vertices.data(), GL_STREAM_DRAW);
    m_debugDraw = true;
    m_layoutDirty = true;
    DrawFragments(0, false, [&] { glDrawArrays(PrimitiveMode(primitiveType), 0, count); });
    m_debugDraw = false;
    m_layoutDirty = true;
}

void qxGLVideo::DrawPoint(const qxVector3& position, const qxColor& color)
{
    DrawDebug(qxPointList, &position, 1, color);
}

void qxGLVideo::DrawLine(const qxVector3& a, const qxVector3& b, const qxColor& color)
{
    const std::array<qxVector3, 2> points{a, b};
    DrawDebug(qxLineList, points.data(), 2, color);
}

void qxGLVideo::DrawTriangle(const qxVector3& a, const qxVector3& b, const qxVector3& c, const qxColor& color)
{
    const std::array<qxVector3, 3> points{a, b, c};
    DrawDebug(qxTriangleList, points.data(), 3, color);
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

namespace
{
// The device without a screen, its detail level reaching the materials as the GL device's does.
qxVideoDevice* CreateNullVideoDevice()
{
    auto* const device = new qxNullVideoDevice();
    device->SetDetailLevelHandler(&qxShaderInstance::SetDetailLevelAll);
    return device;
}
} // namespace

qxVideoDevice* CreateVideoDevice()
{
    if (!VideoWantsOpenGLWindow())
    {
        LogInfo("GLVideo: MORVANE_VIDEO=null, drawing without a screen");
        return CreateNullVideoDevice();
    }
    // A window the engine already shows with OpenGL, or a display server, says there is GL. Only without
    // either is a headless context tried (EGL on Mesa needs no display): the probe starts a second driver
    // instance, a good share of the program's start-up.
    const qxWindow* const window = qxEngine::Get().GetWindow();
    const bool openGLWindow = window != nullptr && window->IsOpenGL();
    const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!openGLWindow && !display && !std::unique_ptr<qxGLContext>(qxGLContext::CreateHeadless(1, 1)))
    {
        LogWarning("GLVideo: OpenGL 3.3 is not available, drawing without a screen");
        return CreateNullVideoDevice();
    }
    // Materials come from the material system's loader unless another was installed.
    if (g_shaderLoader == nullptr)
        g_shaderLoader = qxMaterialShader::Load;
    return new qxGLVideo();
}

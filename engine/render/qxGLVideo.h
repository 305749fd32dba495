// qxGLVideo: the video device on OpenGL 3.3 core. It keeps the device numbering of states and formats,
// caches at that level (so the card sees only changes) and translates to GL when a draw needs it. The
// scene is drawn into an off-screen back buffer with Direct3D's conventions (pixel centres on integers,
// depth 0..1, rows top first), which Present flips once into the window with the gamma ramp applied.
// The implementation is one file per concern: qxGLVideo.cpp (creation, frame and present), qxGLVideoResources.cpp,
// qxGLVideoStates.cpp (the state cache), qxGLVideoPrograms.cpp (programs and constants) and qxGLVideoDraw.cpp.
#pragma once

#include "core/qxVideoDevice.h"
#include "render/qxShaderLibrary.h"
#include "render/qxVideoBackend.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class qxGLContext;
struct qxGLDisplayMode;
class qxGLDepthStencil;
class qxGLIndexBuffer;
class qxGLTexture;
class qxGLVertexBuffer;
class qxGLVertexDeclaration;
struct qxGLSharedDeclaration;
struct qxGLTextureResource;

// Render states the device translates (device numbering).
enum : int32_t
{
    qxRsZEnable = 7,
    qxRsFillMode = 8,
    qxRsZWriteEnable = 14,
    qxRsSrcBlend = 19,
    qxRsDestBlend = 20,
    qxRsCullMode = 22,
    qxRsZFunc = 23,
    qxRsAlphaBlendEnable = 27,
    qxRsStencilEnable = 52,
    qxRsStencilFail = 53,
    qxRsStencilZFail = 54,
    qxRsStencilPass = 55,
    qxRsStencilFunc = 56,
    qxRsStencilRef = 57,
    qxRsStencilMask = 58,
    qxRsStencilWriteMask = 59,
    qxRsAlphaTestEnable = 15,
    qxRsAlphaRef = 24,
    qxRsAlphaFunc = 25,
    qxRsColorWriteEnable = 168,
    qxRsBlendOp = 171,
    qxRsSlopeScaleDepthBias = 175,
    qxRsBlendFactor = 193,
    qxRsDepthBias = 195,
    qxRsSeparateAlphaBlendEnable = 206,
    qxRsSrcBlendAlpha = 207,
    qxRsDestBlendAlpha = 208,
    qxRsBlendOpAlpha = 209,
    qxRenderStateCount = 210,
    qxSamplerStateCount = 14,
    qxTextureStageStateCount = 33,
    qxCullNone = 1,
    qxFillWireframe = 2,
    qxFillSolid = 3,
};

// What the adapter reports that decides how vertices are processed.
struct qxAdapterCaps
{
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    int32_t vertexShaderVersion = 0; // major x 10 + minor
    bool hardwareTransform = false;
    int32_t vertexShaderRegisters = 0;
};

struct qxVertexProcessing
{
    uint32_t caps = 0; // qxCapsHardwareVertexShaders, qxCapsHardwareTransform
    int32_t registers = 0;
    bool mixed = false;
    bool software = false;
};

// Hardware vertex processing unless the card has no vertex shaders or is one of two adapters whose vertex
// shaders are not to be trusted; those fall back to mixed (with hardware transform) or software processing
// and get 8192 vertex constant registers.
qxVertexProcessing ChooseVertexProcessing(const qxAdapterCaps& caps);
// "ps_2_0" from a prefix and a version (major x 10 + minor), the major capped at 2.
qxString ShaderTarget(const char* prefix, int32_t version);

// The 256-entry ramp used for red, green and blue (see SetGamma).
std::array<uint16_t, 256> BuildGammaRamp(float brightness, float contrast);
// Attribute location of a vertex element's usage and usage index; -1 for one the device does not feed.
int32_t VertexAttributeLocation(int32_t usage, int32_t usageIndex);
// The adapter's mode list from the context's: every mode at 32 bits per pixel (the GL path draws in 8 bits per
// channel whatever the platform calls the format), each size once in the context's order (its refresh rates
// collapse), and 800 x 600 appended when the display does not list it, since the menus always run there.
std::vector<qxDisplayMode> AdapterModes(const std::vector<qxGLDisplayMode>& modes);

class qxGLVideo : public qxVideoDevice, public qxVideoBackend
{
  public:
    // Takes the context. Without one, Init makes it on the window it is given, through the context maker.
    explicit qxGLVideo(qxGLContext* context = nullptr);
    ~qxGLVideo() override;

    bool Init(qxWindow* window, qxIntPoint size, std::vector<qxTexture*>& backBuffers) override;
    void AddResetListener(qxResetListener* listener) override;
    void RemoveResetListener(qxResetListener* listener) override;
    void SetGamma(float brightness, float contrast) override;
    qxTexture* CreateTexture(const qxTextureDesc& desc) override;
    qxTexture* CreateRenderSurface(const qxTextureDesc& desc) override;
    qxShader* LoadShader(const qxString& name) override;
    qxVertexBuffer* CreateVertexBuffer(int32_t stride, int32_t count, bool dynamic, bool videoMemory) override;
    qxIndexBuffer* CreateIndexBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic, bool videoMemory) override;
    qxVertexDeclaration* CreateVertexDeclaration(const std::vector<qxVertexElement>& elements) override;
    qxDepthStencil* CreateDepthStencil(qxIntPoint size, int32_t format, bool discard, qxTexture* renderTarget) override;
    void SetRenderTarget(qxTexture* target) override;
    qxTexture* GetRenderTarget() override;
    void SetDepthStencil(qxDepthStencil* surface) override;
    qxDepthStencil* GetDepthStencil() override;
    void SetViewport(qxShaderParams* params, const qxRect& rect, float minZ, float maxZ) override;
    void SetStreamSource(int32_t stream, qxVertexBuffer* buffer) override;
    void SetIndices(qxIndexBuffer* buffer) override;
    void SetVertexDeclaration(qxVertexDeclaration* declaration) override;
    void SetShader(qxShader* shader, int32_t pass, uint32_t style) override;
    void SetDetailLevel(int32_t level) override;
    void SetMaxMipLevel(int32_t level) override;
    void BeginScene() override;
    void Clear(uint32_t flags, const qxColor& color, float z, int32_t stencil) override;
    void EndScene() override;
    void Present() override;
    bool ReadFrontBuffer(std::vector<uint32_t>& pixels) override;
    bool ReadRenderTarget(qxTexture* target, std::vector<uint32_t>& pixels) override;
    void AcquireOcclusionQuery(qxOcclusionQuery* query) override;
    void ReleaseOcclusionQuery(qxOcclusionQuery* query) override;
    void BeginOcclusionQuery(qxOcclusionQuery* query) override;
    void EndOcclusionQuery(qxOcclusionQuery* query) override;
    void PollOcclusionQueries(bool flush) override;
    void DrawIndexed(qxRange indices, qxRange vertices, int32_t primitiveType) override;
    void Draw(qxRange vertices, int32_t primitiveType) override;
    void DrawPoint(const qxVector3& position, const qxColor& color) override;
    void DrawLine(const qxVector3& a, const qxVector3& b, const qxColor& color) override;
    void DrawTriangle(const qxVector3& a, const qxVector3& b, const qxVector3& c, const qxColor& color) override;
    qxVideoBackend* GetBackend() override { return this; }

    qxShaderLibrary& GetShaderLibrary() override { return m_shaderLibrary; }

  protected:
    void UseShaderFolders(ResourceFactory& shaders) override;

  public:
    void SetRenderState(int32_t state, uint32_t value) override;
    void SetSamplerState(int32_t stage, int32_t type, uint32_t value) override;
    void SetTextureStageState(int32_t stage, int32_t type, uint32_t value) override;
    void SetTextureStage(int32_t stage, qxTexture* texture) override;
    // The GL path always transforms on the card: nothing to switch or move.
    void SetSoftwareVertexProcessing(bool) override {}
    void MoveBoundBuffersToSystemMemory() override {}
    void SetVertexConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                            int32_t bytes) override;
    void SetIntegerConstants(const char* uniform, int32_t first, int32_t count, const int32_t* words) override;
    void SetPixelConstants(int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                           int32_t bytes) override;
    bool CheckFormat(int32_t usage, int32_t resourceType, int32_t d3dFormat) override;
    int32_t ChooseTextureFormat(int32_t d3dFormat, int32_t usage, int32_t resourceType) override;
    int32_t ChooseDepthFormat(int32_t d3dFormat, int32_t renderTargetFormat) override;
    uint32_t CreateProgram(const char* vertexSource, const char* fragmentSource) override;
    void DeleteProgram(uint32_t program) override;
    void SetProgram(uint32_t program) override;

    // Shader-model names the shader compiler targets ("ps_2_0", "vs_2_0").
    const qxString& GetPixelShaderTarget() const { return m_pixelTarget; }
    const qxString& GetVertexShaderTarget() const { return m_vertexTarget; }
    const std::array<uint16_t, 256>& GetGammaRamp() const { return m_gammaRamp; }
    bool IsCreated() const { return m_created; }
    // Cache figures since construction: state sets asked for, and those that reached GL's state.
    int64_t GetStateRequests() const { return m_stateRequests; }
    int64_t GetStateChanges() const { return m_stateChanges; }
    int32_t GetSharedDeclarationCount() const { return static_cast<int32_t>(m_declarations.size()); }
    int32_t GetFormatCheckCacheSize() const { return static_cast<int32_t>(m_formatChecks.size()); }
    int32_t GetIdleQueryCount() const { return static_cast<int32_t>(m_idleQueries.size()); }
    int32_t GetCreatedQueryCount() const { return m_createdQueries; }

    // Makes a context on the engine's window for Init; MakeWindowContext unless another is set.
    using ContextMaker = qxGLContext* (*)(qxWindow* window, qxIntPoint size);
    void SetContextMaker(ContextMaker maker) { m_contextMaker = maker; }

    // The loader LoadShader asks; without one LoadShader gives null.
    using ShaderLoader = qxShader* (*)(qxVideoDevice* device, const qxString& name);
    void SetShaderLoader(ShaderLoader loader) { m_shaderLoader = loader; }

    // Resource bookkeeping for the resource classes.
    void ForgetResource(qxGLTextureResource* resource);
    // A handle being destroyed leaves the stages it is bound to, even while clones keep its resource.
    void UnbindTextureHandle(const qxTexture* handle);
    void ForgetVertexBuffer(qxGLVertexBuffer* buffer);
    void ForgetIndexBuffer(qxGLIndexBuffer* buffer);
    void ReleaseDeclaration(qxGLSharedDeclaration* shared);
    // Unbinds a declaration handle that is being deleted.
    void ForgetDeclarationHandle(const qxGLVertexDeclaration* declaration);
    void ForgetDepthStencil(qxGLDepthStencil* surface);
    // Reads a level of a texture (A8R8G8B8 words, rows top first); false when it cannot be read.
    bool ReadTextureLevel(qxGLTextureResource* resource, int32_t part, int32_t level, std::vector<uint32_t>& out);
    bool MakeCurrent();
    // Resource code bound textures of its own: the stages bind theirs again before the next draw.
    void InvalidateTextureUnits() { m_samplerDirty = kAllStages; }
    int32_t GetMaxMipLevel() const { return m_maxMipLevel; }

  private:
    // A float register array of a program (vs_c or ps_c) and the bank generation it was last brought to.
    struct ConstantArray
    {
        int32_t location = -1;
        int32_t count = 0;
        // Elements at location + i, which lets a changed range go alone; otherwise the whole array goes.
        bool consecutive = false;
        uint64_t generation = 0;
    };
    struct Program
    {
        uint32_t name = 0;
        ConstantArray vertexConstants;
        ConstantArray pixelConstants;
        int32_t clipFix = -1;
        int32_t alphaTest = -1;
        std::array<float, 2> clipFixValue{};
        std::array<float, 2> alphaTestValue{-1.0f, -1.0f};
        // Bool and int constants: uniforms named qx_k_<constant>, arrays of ivec4 or uvec4, each fed from the
        // device's values of that name.
        struct IntegerUniform
        {
            int32_t location = -1;
            size_t values = 0; // index into m_integers
            int32_t count = 0;
            bool isUnsigned = false;
        };
        std::vector<IntegerUniform> integers;
        uint64_t integerGeneration = 0;
    };
    std::vector<Program::IntegerUniform> FindIntegerUniforms(uint32_t program);
    struct ConstantBank
    {
        std::vector<float> shadow; // 4 floats per register
        std::vector<const qxShaderParam*> trackedParam;
        std::vector<int32_t> trackedChange;
        // The generation each register last changed in; programs behind an earlier one than `whole` take
        // every register again.
        std::vector<uint64_t> changed;
        uint64_t generation = 1;
        uint64_t whole = 1;
    };
    // One integer uniform's words by name (4 a register), and the generation they last changed in.
    struct IntegerValues
    {
        std::vector<int32_t> words;
        uint64_t changed = 1;
    };
    size_t IntegerValuesFor(std::string_view name);
    void UploadConstants(ConstantArray& array, const ConstantBank& bank);

    // GL's fixed-function state as ApplyStates last sent it, slot by slot, so a change sends only its own
    // calls. A slot other code changed behind it is forgotten and sent again at the next draw.
    enum GLStateSlot : size_t
    {
        kGLDepthTest,
        kGLDepthMask,
        kGLDepthFunc,
        kGLPolygonMode,
        kGLCullFace, // 0 when culling is off
        kGLBlend,
        kGLBlendSource,
        kGLBlendDestination,
        kGLBlendSourceAlpha,
        kGLBlendDestinationAlpha,
        kGLBlendOperation,
        kGLBlendOperationAlpha,
        kGLBlendColor,
        kGLPolygonOffset,
        kGLSlopeBias,
        kGLDepthBias,
        kGLColorMask,
        kGLStencilTest,
        kGLStencilFunc,
        kGLStencilRef,
        kGLStencilMask,
        kGLStencilWriteMask,
        kGLStencilFail,
        kGLStencilDepthFail,
        kGLStencilPass,
        kGLStateSlots,
    };
    using GLStates = std::array<uint32_t, kGLStateSlots>;
    GLStates WantedGLStates() const;
    // Whether any of the slots differs from what GL was sent (or was forgotten); they are taken as sent.
    bool SendGLStates(const GLStates& wanted, size_t first, size_t count = 1);
    void ForgetGLStates(std::initializer_list<size_t> slots);
    // Sampler parameters as last sent per stage, in ApplySamplers' order.
    static constexpr size_t kSamplerParameters = 7;

    bool Create(qxIntPoint size);
    void Reset(qxIntPoint size);
    void FinishInit(std::vector<qxTexture*>& backBuffers);
    void CreateBackBuffer(qxIntPoint size);
    void DeleteBackBuffer();
    void ResetCaches();
    void SetConstants(ConstantBank& bank, int32_t first, int32_t count, const qxShaderParam* param, const void* data,
                      int32_t bytes);
    uint32_t FramebufferFor(qxGLTexture* target, qxGLDepthStencil* depth);
    // The automatic depth-stencil buffer a target draws with when no surface of its own is set.
    uint32_t AutoDepthFor(const qxGLTextureResource& target);
    void DeleteLargeDepth();
    void BindTargets();
    void ApplyViewport();
    void ApplyStates();
    void ApplySamplers(int32_t stage);
    void ApplyProgram(Program& program);
    void ApplyVertexLayout(int32_t baseVertex);
    bool PrepareDraw(int32_t baseVertex);
    template <typename DrawCall> void DrawFragments(int32_t baseVertex, bool counted, const DrawCall& draw);
    void DrawDebug(int32_t primitiveType, const qxVector3* positions, int32_t count, const qxColor& color);
    void ApplyGamma();
    uint32_t NewHardwareQuery();
    void SetCachedState(uint32_t& slot, uint32_t value, bool& dirty);

    std::unique_ptr<qxGLContext> m_context;
    ContextMaker m_contextMaker;
    // The window the device shows its picture in: it takes every size the device is set to.
    qxWindow* m_window = nullptr;
    ShaderLoader m_shaderLoader = nullptr;
    bool m_created = false;
    qxString m_pixelTarget;
    qxString m_vertexTarget;
    std::vector<qxResetListener*> m_listeners;
    std::vector<qxGLTextureResource*> m_textures;
    std::vector<qxGLVertexBuffer*> m_vertexBuffers;
    std::vector<qxGLIndexBuffer*> m_indexBuffers;
    std::vector<qxGLSharedDeclaration*> m_declarations;
    std::vector<qxGLDepthStencil*> m_depthSurfaces;
    std::vector<qxOcclusionQuery*> m_queries;
    std::vector<uint32_t> m_idleQueries;
    int32_t m_createdQueries = 0;
    struct FormatCheck
    {
        int32_t usage;
        int32_t resourceType;
        int32_t format;
        bool result;
    };
    std::vector<FormatCheck> m_formatChecks;

    // Back buffer (colour texture + D24S8), the copy shown last (for read-back) and the presentation pass.
    qxGLTextureResource* m_backBuffer = nullptr;
    uint32_t m_autoDepth = 0;
    // The automatic depth for targets larger than the back buffer, and its size.
    uint32_t m_largeDepth = 0;
    qxIntPoint m_largeDepthSize;
    uint32_t m_frontTexture = 0;
    uint32_t m_frontFramebuffer = 0;
    uint32_t m_presentProgram = 0;
    uint32_t m_gammaTexture = 0;
    uint32_t m_vertexArray = 0;
    uint32_t m_debugBuffer = 0;
    std::array<uint32_t, 16> m_samplers{};
    std::map<std::tuple<uint32_t, int32_t, uint32_t>, uint32_t> m_framebuffers;
    std::array<uint16_t, 256> m_gammaRamp{};

    // Device-level caches, in the device numbering.
    std::array<uint32_t, qxRenderStateCount> m_renderStates{};
    std::array<std::array<uint32_t, qxSamplerStateCount>, 16> m_samplerStates{};
    std::array<std::array<uint32_t, qxTextureStageStateCount>, 8> m_stageStates{};
    std::array<qxTexture*, 16> m_stageTextures{};
    // Stages whose texture or sampler settings GL has not been sent yet, one bit per stage.
    static constexpr uint32_t kAllStages = 0xFFFFu;
    uint32_t m_samplerDirty = kAllStages;
    bool m_statesDirty = true;
    bool m_targetsDirty = true;
    bool m_layoutDirty = true;
    GLStates m_glStates{};
    std::array<bool, kGLStateSlots> m_glStatesKnown{};
    std::array<std::array<uint32_t, kSamplerParameters>, 16> m_samplerParameters{};
    std::array<bool, 16> m_samplerParametersKnown{};
    // The sampler object each texture unit has bound (0 for none); 0xFFFFFFFF when not known.
    std::array<uint32_t, 16> m_unitSamplers{};
    // The attribute arrays ApplyVertexLayout left enabled, one bit per location, unless not known.
    uint32_t m_enabledAttributes = 0;
    bool m_attributesKnown = false;
    // The index buffer bound to the vertex array (0 for none or not known).
    uint32_t m_boundElements = 0;
    ConstantBank m_vertexBank;
    ConstantBank m_pixelBank;
    // Integer uniforms' values, found by name through m_integerNames (std::less<> so a lookup allocates
    // nothing), with the generation the latest change happened in.
    std::vector<IntegerValues> m_integers;
    std::map<std::string, size_t, std::less<>> m_integerNames;
    uint64_t m_integerGeneration = 1;
    int32_t m_maxMipLevel = 0;
    int32_t m_detailLevel = 0;
    // The materials made on this device; they choose techniques for its detail level.
    qxShaderLibrary m_shaderLibrary;

    std::vector<qxGLVertexBuffer*> m_streams;
    qxGLIndexBuffer* m_indices = nullptr;
    qxGLVertexDeclaration* m_declaration = nullptr;
    qxShader* m_shader = nullptr;
    int32_t m_pass = 0;
    int32_t m_styleIndex = -2;
    uint32_t m_program = 0;
    uint32_t m_appliedProgram = 0;
    std::map<uint32_t, Program> m_programs;
    float m_minZ = 0.0f;
    float m_maxZ = 1.0f;
    std::unique_ptr<qxShader> m_lineShader;
    std::unique_ptr<qxVertexDeclaration> m_lineDeclaration;
    bool m_debugDraw = false;
    int64_t m_stateRequests = 0;
    int64_t m_stateChanges = 0;
};

// Whether the program's window should be made for OpenGL: always, unless MORVANE_VIDEO=null asks for the
// in-memory device. CreateVideoDevice (declared with qxVideoDevice) gives the GL device, which Init puts on
// the window through the context maker (by default the window's own GL context, or a headless EGL one for a
// headless or non-GL window); it gives the in-memory device when MORVANE_VIDEO=null or OpenGL cannot start
// at all (no EGL and no display), with a log line.
bool VideoWantsOpenGLWindow();
// The default context maker.
qxGLContext* MakeWindowContext(qxWindow* window, qxIntPoint size);

// qxVideoDevice: the one rendering device everything that draws goes through. Drawing is immediate: bind a
// vertex stream, indices, a declaration and a shader, then draw. The base keeps what every implementation
// shares: the render-target and depth-stencil stacks, the texture cache, the viewport, the frame
// statistics and the capability flags.
#pragma once

#include "base/qxColor.h"
#include "base/qxMath.h"
#include "base/qxString.h"
#include "core/qxVideoTypes.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class qxCamera;
class qxDepthStencil;
class qxIndexBuffer;
class qxOcclusionQuery;
class qxResetListener;
class qxShader;
class qxShaderParams;
class qxTexture;
class qxVertexBuffer;
class qxVertexDeclaration;
class qxVideoBackend;
class qxWindow;

// {vertex or index buffer, write position in elements}: the shared streaming buffers of the sprite batcher
// and the particle systems.
struct qxDynamicBuffer
{
    qxDynamicBuffer();
    ~qxDynamicBuffer();
    qxDynamicBuffer(const qxDynamicBuffer&) = delete;
    qxDynamicBuffer& operator=(const qxDynamicBuffer&) = delete;

    std::unique_ptr<qxVertexBuffer> vertices;
    std::unique_ptr<qxIndexBuffer> indices;
    int32_t writePosition = 0;

    // Locks `count` elements at the write position without overwriting what the card may still draw from;
    // when they would reach the end, starts again at 0 and discards the buffer. Advancing the write position
    // after drawing is the caller's step. Null when the buffer cannot be locked.
    void* Lock(int32_t count);
    int32_t GetCapacity() const;
};

// The colour as the device stores it: ARGB, each channel clamped to 0..1 and truncated from value x 255.
uint32_t PackColor(const qxColor& color);

class ResourceFactory;
class qxResourceFactories;

class qxVideoDevice
{
  public:
    qxVideoDevice();
    virtual ~qxVideoDevice();

    qxVideoDevice(const qxVideoDevice&) = delete;
    qxVideoDevice& operator=(const qxVideoDevice&) = delete;

    // Creates the device on the window, or resets an existing one to the new size; fills one surface
    // texture per slot of backBuffers; always ends with the viewport over the whole back buffer.
    virtual bool Init(qxWindow* window, qxIntPoint size, std::vector<qxTexture*>& backBuffers) = 0;
    virtual void AddResetListener(qxResetListener* listener) = 0;
    virtual void RemoveResetListener(qxResetListener* listener) = 0;
    virtual void SetGamma(float brightness, float contrast) = 0;
    // Null for an unknown kind.
    virtual qxTexture* CreateTexture(const qxTextureDesc& desc) = 0;
    virtual qxTexture* CreateRenderSurface(const qxTextureDesc& desc) = 0;
    virtual qxShader* LoadShader(const qxString& name) = 0;
    virtual qxVertexBuffer* CreateVertexBuffer(int32_t stride, int32_t count, bool dynamic, bool videoMemory) = 0;
    // 16-bit indices when vertexCount is at most 65536, 32-bit above.
    virtual qxIndexBuffer* CreateIndexBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic,
                                             bool videoMemory) = 0;
    virtual qxVertexDeclaration* CreateVertexDeclaration(const std::vector<qxVertexElement>& elements) = 0;
    virtual qxDepthStencil* CreateDepthStencil(qxIntPoint size, int32_t format, bool discard,
                                               qxTexture* renderTarget) = 0;
    // Replaces the top of the render-target stack (null: the back buffer), unbinds all texture stages and
    // sets the viewport to the whole target.
    virtual void SetRenderTarget(qxTexture* target) = 0;
    virtual qxTexture* GetRenderTarget() = 0;
    // Replaces the top of the depth-stencil stack (null: the automatic depth buffer).
    virtual void SetDepthStencil(qxDepthStencil* surface) = 0;
    virtual qxDepthStencil* GetDepthStencil() = 0;
    // A non-null block becomes the parent of the debug line shader. The viewport is x0, y0, x1 - x0,
    // y1 - y0, each truncated.
    virtual void SetViewport(qxShaderParams* params, const qxRect& rect, float minZ, float maxZ) = 0;
    // Two slots the interface keeps free; they do nothing.
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    // Null unbinds this stream and every higher one.
    virtual void SetStreamSource(int32_t stream, qxVertexBuffer* buffer) = 0;
    virtual void SetIndices(qxIndexBuffer* buffer) = 0;
    virtual void SetVertexDeclaration(qxVertexDeclaration* declaration) = 0;
    virtual void SetShader(qxShader* shader, int32_t pass, uint32_t style) = 0;
    virtual void SetDetailLevel(int32_t level) = 0;
    virtual void SetMaxMipLevel(int32_t level) = 0;
    // Zeroes the frame statistics; applies the wireframe switch.
    virtual void BeginScene() = 0;
    // Flags qxClearTarget, qxClearDepth, qxClearStencil.
    virtual void Clear(uint32_t flags, const qxColor& color, float z, int32_t stencil) = 0;
    virtual void EndScene() = 0;
    virtual void Present() = 0;
    // Viewport width x height pixels (A8R8G8B8 values), rows from the TOP of the screen down.
    virtual bool ReadFrontBuffer(std::vector<uint32_t>& pixels) = 0;
    // The target's first level, image width x height; false when it cannot be read.
    virtual bool ReadRenderTarget(qxTexture* target, std::vector<uint32_t>& pixels) = 0;
    virtual void AcquireOcclusionQuery(qxOcclusionQuery* query) = 0;
    virtual void ReleaseOcclusionQuery(qxOcclusionQuery* query) = 0;
    virtual void BeginOcclusionQuery(qxOcclusionQuery* query) = 0;
    virtual void EndOcclusionQuery(qxOcclusionQuery* query) = 0;
    virtual void PollOcclusionQueries(bool flush) = 0;
    // Once per fragment of the current shader's pass. An unknown type or no primitives draws nothing.
    virtual void DrawIndexed(qxRange indices, qxRange vertices, int32_t primitiveType) = 0;
    virtual void Draw(qxRange vertices, int32_t primitiveType) = 0;
    // Debug drawing with the line shader.
    virtual void DrawPoint(const qxVector3& position, const qxColor& color) = 0;
    virtual void DrawLine(const qxVector3& a, const qxVector3& b, const qxColor& color) = 0;
    virtual void DrawTriangle(const qxVector3& a, const qxVector3& b, const qxVector3& c, const qxColor& color) = 0;
    // The device's side that the material system drives (cached states, texture stages, shader constants,
    // programs: engine/render's qxVideoBackend). Null for a device without one, such as the headless device,
    // whose materials then bind nothing.
    virtual qxVideoBackend* GetBackend() { return nullptr; }

    // Pushes and binds the target; Pop drops the top, binds the new top and returns it.
    void PushRenderTarget(qxTexture* target);
    qxTexture* PopRenderTarget();
    void PushDepthStencil(qxDepthStencil* surface);
    qxDepthStencil* PopDepthStencil();

    // Dynamic buffers in the device's memory; the caller owns the record and the buffer.
    std::unique_ptr<qxDynamicBuffer> NewDynamicVertexBuffer(int32_t stride, int32_t count, bool videoMemory);
    std::unique_ptr<qxDynamicBuffer> NewDynamicIndexBuffer(int32_t indexCount, int32_t vertexCount, bool videoMemory);

    // The factories this device resolves names in (textures, and its materials' shaders, models and meshes):
    // the engine's once the engine is given the device, else a set of the device's own. Null hands back the
    // device's own set; the factories handed must outlive their use by the device.
    qxResourceFactories& GetResources() const { return *m_resources; }
    void SetResources(qxResourceFactories* resources);

    // A handle of the caller's own on the texture of that name, resolved through the texture factory and
    // decoded by the loader its extension picks; never null: a name that cannot be found or decoded gives a
    // 64 x 64 checkerboard. Handles of one file share its texture. Delete the handle when done.
    qxTexture* GetTexture(const qxString& name);
    // Every handle's destructor calls this, so the cache never lists a deleted handle.
    void ForgetTexture(const qxTexture* handle);

    int32_t GetViewportWidth() const { return m_viewportWidth; }
    int32_t GetViewportHeight() const { return m_viewportHeight; }
    const qxRect& GetViewport() const { return m_viewport; }
    qxIntPoint GetBackBufferSize() const { return m_backBufferSize; }
    const qxFrameStats& GetStats() const { return m_stats; }
    uint32_t GetCaps() const { return m_caps; }
    void SetCaps(uint32_t caps) { m_caps = caps; }
    int32_t GetPixelShaderVersion() const { return m_pixelShaderVersion; }
    int32_t GetVertexShaderVersion() const { return m_vertexShaderVersion; }
    uint32_t GetVendorId() const { return m_vendorId; }
    uint32_t GetDeviceId() const { return m_deviceId; }
    const qxString& GetDriverName() const { return m_driverName; }
    const qxString& GetDescription() const { return m_description; }
    const std::vector<qxDisplayMode>& GetDisplayModes() const { return m_displayModes; }
    const qxBox& GetObjectBounds() const { return m_objectBounds; }
    void SetObjectBounds(const qxBox& bounds) { m_objectBounds = bounds; }
    qxCamera* GetCamera() const { return m_camera; }
    void SetCamera(qxCamera* camera) { m_camera = camera; }

  protected:
    // The device's materials resolve their shader files in the device's factories: a device with a material
    // backend hands the shader factory on to its program cache when the factories change.
    virtual void UseShaderFolders(ResourceFactory&) {}

    // The 64 x 64 R8G8B8 checkerboard (white where x + y is odd) that stands in for a missing texture.
    qxTexture* CreateCheckerTexture();
    // Sets the viewport fields from a rectangle, truncating its size.
    void StoreViewport(const qxRect& rect);

    std::unique_ptr<qxResourceFactories> m_ownResources;
    qxResourceFactories* m_resources;
    std::vector<qxTexture*> m_renderTargets{nullptr};
    std::vector<qxDepthStencil*> m_depthStencils{nullptr};
    // Each texture file's handles by its key (the first is the one its loader made, the rest are clones of
    // it), and each cached handle's key, so neither a request nor a handle's end searches the whole cache.
    std::unordered_map<qxString, std::vector<qxTexture*>> m_textureCache;
    std::unordered_map<const qxTexture*, qxString> m_textureKeys;
    qxString m_driverName;
    qxString m_description;
    std::vector<qxDisplayMode> m_displayModes;
    qxIntPoint m_backBufferSize;
    qxRect m_viewport;
    int32_t m_viewportWidth = 0;
    int32_t m_viewportHeight = 0;
    qxFrameStats m_stats;
    uint32_t m_caps = 0;
    int32_t m_pixelShaderVersion = 0;
    int32_t m_vertexShaderVersion = 0;
    uint32_t m_vendorId = 0;
    uint32_t m_deviceId = 0;
    qxBox m_objectBounds{};
    qxCamera* m_camera = nullptr;
};

// The program's video device, made once by the start-up for its window (null before there is one); Init puts it
// on the window.
qxVideoDevice* CreateVideoDevice(const qxWindow* window);

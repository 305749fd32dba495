// qxNullVideoDevice: the video device without a screen, for tests and headless runs. It keeps the state a
// real device keeps (targets, bindings, viewport, statistics), holds its resources in memory, records every
// call in order, and has a frame buffer that Clear fills and ReadFrontBuffer reads back after Present.
// Occlusion queries answer as the GL device's do, on the poll after a presented frame, with a sample count
// the owner sets.
#pragma once

#include "core/qxVideoDevice.h"

#include <functional>
#include <string>
#include <vector>

class qxNullVideoDevice : public qxVideoDevice
{
  public:
    // The samples an ended query reports as passed until SetVisibleSamples says otherwise.
    static constexpr uint32_t kAllVisible = 0xFFFFFFFFu;

    // The back buffer until Init gives another size.
    explicit qxNullVideoDevice(int32_t width = 800, int32_t height = 600);
    ~qxNullVideoDevice() override;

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

    // Every call, in order, as "Name arguments" (for example "Clear 7 ffffffff"); of a long run only the newest
    // kKeptCalls or more are kept.
    const std::vector<std::string>& Calls() const { return m_calls; }
    static constexpr size_t kKeptCalls = 8192;
    void ClearCalls() { m_calls.clear(); }
    // When set, calls are also appended here, so a test can see one order across several devices.
    void SetJournal(std::vector<std::string>* journal) { m_journal = journal; }

    // The back buffer's pixels (A8R8G8B8, top row first), which Present shows.
    std::vector<uint32_t>& BackBuffer() { return m_backBuffer; }
    // What every ended query reports at the next poll: the samples that passed (0: its shape is hidden).
    void SetVisibleSamples(uint32_t samples) { m_visibleSamples = samples; }
    // Where SetDetailLevel sends the level, as the GL device sends it to the shader system, so that every
    // loaded material chooses its technique again (the shader system lies above this device's library, so
    // whoever makes the device hands it in). Without one the level is only stored.
    void SetDetailLevelHandler(std::function<void(int32_t level)> handler)
    {
        m_detailLevelHandler = std::move(handler);
    }
    // Queries acquired and not released, and the hardware-query numbers ever made.
    int32_t GetQueryCount() const { return static_cast<int32_t>(m_queries.size()); }
    int32_t GetCreatedQueryCount() const { return static_cast<int32_t>(m_nextQuery - 1); }
    // Makes the next read-backs fail, as a lost device does.
    void SetReadBackFails(bool fails) { m_readBackFails = fails; }
    bool IsWireframe() const { return m_wireframe; }
    bool IsInScene() const { return m_inScene; }
    qxShader* GetBoundShader() const { return m_shader; }
    qxVertexBuffer* GetStreamSource(int32_t stream) const;
    qxIndexBuffer* GetBoundIndices() const { return m_indices; }
    qxVertexDeclaration* GetBoundDeclaration() const { return m_declaration; }
    float GetBrightness() const { return m_brightness; }
    float GetContrast() const { return m_contrast; }
    int32_t GetDetailLevel() const { return m_detailLevel; }
    int32_t GetMaxMipLevel() const { return m_maxMipLevel; }
    size_t GetResetListenerCount() const { return m_listeners.size(); }

    // A texture made by this device: the bytes of a level (rows of the level's pitch). Null for any other.
    static const std::vector<uint8_t>* GetTexels(const qxTexture* texture, int32_t level);

  private:
    void Record(const std::string& call);
    void ResizeBackBuffer(qxIntPoint size);
    // Counts every query down and answers those that were ended.
    void AnswerQueries();

    std::vector<std::string> m_calls;
    std::vector<std::string>* m_journal = nullptr;
    std::vector<qxResetListener*> m_listeners;
    std::vector<qxVertexBuffer*> m_streams;
    qxIndexBuffer* m_indices = nullptr;
    qxVertexDeclaration* m_declaration = nullptr;
    qxShader* m_shader = nullptr;
    std::vector<uint32_t> m_backBuffer;
    std::vector<uint32_t> m_frontBuffer;
    float m_brightness = 1.0f;
    float m_contrast = 1.0f;
    int32_t m_detailLevel = 0;
    int32_t m_maxMipLevel = 0;
    bool m_readBackFails = false;
    bool m_wireframe = false;
    bool m_inScene = false;
    std::vector<qxOcclusionQuery*> m_queries;
    // Released hardware-query numbers, handed out again before new ones.
    std::vector<uint32_t> m_idleQueries;
    uint32_t m_nextQuery = 1;
    uint32_t m_visibleSamples = kAllVisible;
    std::function<void(int32_t)> m_detailLevelHandler;
};

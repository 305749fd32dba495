// qxVideoSpriteBatch: the engine's 2-D drawer on the video device. Quads are written into a staging copy and
// drawn as one batch appended to two shared dynamic buffers (discarded and restarted only when full, so the
// card never waits), with the sprite shader the caller passes. Every drawing call is one batch, a whole text
// included (split only where its glyphs change texture); inside a group, consecutive calls that can share a
// batch do.
#pragma once

#include "base/qxMatrix.h"
#include "core/qxSpriteBatch.h"
#include "core/qxVideoDevice.h"
#include "render/qxShaderParams.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxVertexDeclaration;

// One vertex as the buffer holds it: position already in clip space, ARGB colour, texture coordinate.
struct qxSpriteVertex
{
    float x = 0.0f;
    float y = 0.0f;
    uint32_t color = 0;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(qxSpriteVertex) == 20);

// The batcher is also the parameter block of its draws ("World", "Tex0") and the parent of the three
// sprite shaders, which find the batch's texture through it.
class qxVideoSpriteBatch : public qxSpriteBatch, public qxShaderParams
{
  public:
    static constexpr int32_t kCapacity = 65536; // vertices, and indices
    // The most quads a gathered batch holds: its indices must fit the index stream.
    static constexpr int32_t kMaxGathered = kCapacity / 6;

    explicit qxVideoSpriteBatch(qxVideoDevice* device);
    ~qxVideoSpriteBatch() override;
    // The factory the engine installs to get this drawer.
    static qxSpriteBatch* Create(qxVideoDevice* device);

    void Begin(int32_t quads, qxTexture* texture, qxShader* shader) override;
    void AddQuad(const qxRect& source, const qxPoint& position, const qxColor& color) override;
    void AddStretchedQuad(const qxRect& source, const qxRect& destination, const qxColor& color) override;
    void AddSolidQuad(const qxRect& destination, const qxColor& color) override;
    void AddRotatedQuad(const qxRect& source, const qxPoint& centre, const qxMatrix2& matrix,
                        const qxColor& color) override;
    void AddAlignedQuad(const qxRect& source, uint32_t spriteAnchor, const qxPoint& position, uint32_t screenAnchor,
                        const qxColor& color) override;
    void Flush(int32_t quads) override;

    void DrawSprite(qxTexture* texture, const qxRect& source, const qxPoint& position, const qxColor& color,
                    qxShader* shader) override;
    void DrawSpriteStretched(qxTexture* texture, const qxRect& source, const qxRect& destination, const qxColor& color,
                             qxShader* shader) override;
    void DrawSpriteAligned(qxTexture* texture, const qxRect& source, uint32_t spriteAnchor, const qxPoint& position,
                           uint32_t screenAnchor, const qxColor& color, qxShader* shader) override;
    void DrawSpriteRotated(qxTexture* texture, const qxRect& source, uint32_t spriteAnchor, const qxPoint& position,
                           const qxMatrix2& matrix, uint32_t screenAnchor, const qxColor& color,
                           qxShader* shader) override;
    void FillRect(const qxRect& destination, const qxColor& color, qxShader* shader) override;
    void FillRectAligned(const qxRect& destination, uint32_t screenAnchor, const qxColor& color,
                         qxShader* shader) override;
    void DrawText(const qxString& text, qxFont* font, const qxPoint& position, const qxColor& color, qxShader* shader,
                  bool shadow) override;
    void DrawTextRange(const qxString& text, qxStringRange range, qxFont* font, const qxPoint& position,
                       const qxColor& color, qxShader* shader, bool shadow) override;
    void DrawTextAligned(const qxString& text, qxFont* font, uint32_t unused, const qxPoint& position,
                         uint32_t screenAnchor, const qxColor& color, qxShader* shader, bool shadow) override;
    void DrawTextRangeAligned(const qxString& text, qxStringRange range, qxFont* font, const qxPoint& position,
                              uint32_t screenAnchor, const qxColor& color, qxShader* shader, bool shadow) override;

    void BeginGroup() override;
    void EndGroup() override;
    void SetVirtualResolution(float width, float height) override;
    void ResetVirtualResolution() override;
    void SetViewport(qxShaderParams* params, const qxRect& rect, float minZ, float maxZ) override;
    qxShader* GetSolidShader() const override { return m_solidShader.get(); }
    qxShader* GetAlphaShader() const override { return m_alphaShader.get(); }
    qxShader* GetAddShader() const override { return m_addShader.get(); }

    // Back-buffer size over virtual size per axis (1, 1 without a virtual resolution).
    qxPoint GetScale() const { return m_scale; }
    qxDynamicBuffer* GetVertexStream() const { return m_vertices.get(); }
    qxDynamicBuffer* GetIndexStream() const { return m_indices.get(); }
    qxVertexDeclaration* GetDeclaration() const { return m_declaration.get(); }
    // The texture of the batch being built or last drawn (its "Tex0").
    qxTexture* GetBatchTexture() const { return m_texture; }
    qxTexture* GetWhiteTexture() const { return m_white.get(); }
    int32_t GetWorldId() const { return m_worldId; }
    int32_t GetTextureId() const { return m_textureId; }

  private:
    // Starts an empty batch of the texture's current frame (the white texture for none) and the shader.
    void Start(qxTexture* texture, qxShader* shader);
    // Makes room for `quads` more quads of the texture and shader in the gathered batch, drawing what was
    // gathered first when they cannot join it.
    void Gather(qxTexture* texture, qxShader* shader, int32_t quads);
    // Draws and empties the gathered batch.
    void DrawGathered();
    // The end of a drawing call: outside a group its batch is drawn now.
    void EndCall();
    // Copies the first `quads` staged quads into the streams and draws them.
    void Submit(int32_t quads);
    // Half the drawing area in the batch's coordinates (the virtual size when one is set).
    qxPoint DrawingHalf() const;
    // Corners top-left, bottom-left, bottom-right, top-right in pixels, and their texels.
    void WriteQuad(const qxPoint (&corners)[4], const qxPoint (&texels)[4], const qxColor& color);
    qxPoint ScreenAnchor(qxPoint position, uint32_t flags) const;
    void DrawTextGlyphs(const qxString& text, qxStringRange range, qxFont* font, const qxPoint& position, bool aligned,
                        uint32_t screenAnchor, const qxColor& color, qxShader* shader, bool shadow);

    qxVideoDevice* m_device;
    std::unique_ptr<qxDynamicBuffer> m_vertices;
    std::unique_ptr<qxDynamicBuffer> m_indices;
    std::unique_ptr<qxVertexDeclaration> m_declaration;
    std::unique_ptr<qxTexture> m_white;
    // Their parent is this drawer, which they find the batch's texture through.
    std::unique_ptr<qxShader> m_solidShader;
    std::unique_ptr<qxShader> m_alphaShader;
    std::unique_ptr<qxShader> m_addShader;
    int32_t m_worldId = -1;
    int32_t m_textureId = -1;
    // Identity: batch vertices are already in clip space.
    qxMatrix m_world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // The batch being built: its quads so far and the room it has, in quads. Sized once, so no draw allocates.
    std::vector<qxSpriteVertex> m_staged;
    int32_t m_quadsWritten = 0;
    int32_t m_quadsLocked = 0;
    bool m_gathering = false;
    int32_t m_groupDepth = 0;
    qxTexture* m_texture = nullptr;
    qxShader* m_shader = nullptr;
    qxPoint m_surfaceSize;
    qxPoint m_half;

    bool m_virtual = false;
    qxPoint m_virtualSize;
    qxPoint m_scale{1.0f, 1.0f};
};

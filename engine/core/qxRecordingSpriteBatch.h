// qxRecordingSpriteBatch: the 2-D drawer without a screen. It draws nothing and keeps every call, with its
// text, position, rectangle, anchors and colour, so tests see what was drawn where.
#pragma once

#include "core/qxSpriteBatch.h"

#include <string>
#include <vector>

struct qxRecordedDraw
{
    std::string call; // "DrawTextAligned", "DrawSpriteStretched", ...
    qxString text;
    qxPoint position;
    qxRect source;
    qxRect destination;
    uint32_t spriteAnchor = 0;
    uint32_t screenAnchor = 0;
    qxColor color;
    qxTexture* texture = nullptr;
    qxFont* font = nullptr;
    qxShader* shader = nullptr;
    bool shadow = false;
};

class qxRecordingSpriteBatch : public qxSpriteBatch
{
  public:
    qxRecordingSpriteBatch() = default;
    // Notes "sprite deleted" in the journal, so a test sees when the owner let go of the drawer.
    ~qxRecordingSpriteBatch() override;
    // The factory the engine uses when no renderer installed one.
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
    void SetVirtualResolution(float width, float height) override;
    void ResetVirtualResolution() override;
    void SetViewport(qxShaderParams* params, const qxRect& rect, float minZ, float maxZ) override;

    // The calls since ClearDraws, oldest first; of a long run only the newest kKeptDraws or more are kept.
    const std::vector<qxRecordedDraw>& Draws() const { return m_draws; }
    static constexpr size_t kKeptDraws = 8192;
    void ClearDraws() { m_draws.clear(); }
    // When set, each call is also appended here as "sprite <call> <text>".
    void SetJournal(std::vector<std::string>* journal) { m_journal = journal; }
    bool HasVirtualResolution() const { return m_virtual; }
    qxPoint GetVirtualResolution() const { return m_virtualSize; }
    // Quads written since the last Begin; Flush checks the count against it.
    int32_t GetPendingQuads() const { return m_pending; }

  private:
    void Record(qxRecordedDraw draw);

    std::vector<qxRecordedDraw> m_draws;
    std::vector<std::string>* m_journal = nullptr;
    bool m_virtual = false;
    qxPoint m_virtualSize;
    int32_t m_pending = 0;
};

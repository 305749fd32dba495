// qxSpriteBatch: the one 2-D drawer for sprites, rectangles and text. Positions are pixels of the current
// viewport (x right, y down), optionally in a virtual resolution scaled to the real one. Each drawing call
// is one short batch (a whole text included): Begin, its quads, Flush. Inside a group, consecutive drawing
// calls of the same texture and shader share one batch.
#pragma once

#include "base/qxColor.h"
#include "base/qxRect.h"
#include "base/qxString.h"

#include <cstdint>

class qxFont;
class qxShader;
class qxShaderParams;
class qxTexture;
class qxVideoDevice;

// Anchor flags of the aligned calls. As sprite anchors they say where the position lies on the sprite; as
// screen anchors they move the position by the drawing area. 0x02 wins over 0x04, 0x10 over 0x20.
enum : uint32_t
{
    qxAnchorVCentre = 0x02,
    qxAnchorBottom = 0x04,
    qxAnchorHCentre = 0x10,
    qxAnchorRight = 0x20,
};

// A 2 x 2 matrix applied to row vectors: x' = x m00 + y m10, y' = x m01 + y m11.
struct qxMatrix2
{
    float m00 = 1.0f;
    float m01 = 0.0f;
    float m10 = 0.0f;
    float m11 = 1.0f;
};

class qxSpriteBatch
{
  public:
    virtual ~qxSpriteBatch() = default;

    // Batch primitives: Begin locks room for n quads of one texture, the Add calls write one quad each,
    // Flush draws them.
    virtual void Begin(int32_t quads, qxTexture* texture, qxShader* shader) = 0;
    virtual void AddQuad(const qxRect& source, const qxPoint& position, const qxColor& color) = 0;
    virtual void AddStretchedQuad(const qxRect& source, const qxRect& destination, const qxColor& color) = 0;
    virtual void AddSolidQuad(const qxRect& destination, const qxColor& color) = 0;
    virtual void AddRotatedQuad(const qxRect& source, const qxPoint& centre, const qxMatrix2& matrix,
                                const qxColor& color) = 0;
    virtual void AddAlignedQuad(const qxRect& source, uint32_t spriteAnchor, const qxPoint& position,
                                uint32_t screenAnchor, const qxColor& color) = 0;
    virtual void Flush(int32_t quads) = 0;

    virtual void DrawSprite(qxTexture* texture, const qxRect& source, const qxPoint& position, const qxColor& color,
                            qxShader* shader) = 0;
    virtual void DrawSpriteStretched(qxTexture* texture, const qxRect& source, const qxRect& destination,
                                     const qxColor& color, qxShader* shader) = 0;
    virtual void DrawSpriteAligned(qxTexture* texture, const qxRect& source, uint32_t spriteAnchor,
                                   const qxPoint& position, uint32_t screenAnchor, const qxColor& color,
                                   qxShader* shader) = 0;
    virtual void DrawSpriteRotated(qxTexture* texture, const qxRect& source, uint32_t spriteAnchor,
                                   const qxPoint& position, const qxMatrix2& matrix, uint32_t screenAnchor,
                                   const qxColor& color, qxShader* shader) = 0;
    virtual void FillRect(const qxRect& destination, const qxColor& color, qxShader* shader) = 0;
    virtual void FillRectAligned(const qxRect& destination, uint32_t screenAnchor, const qxColor& color,
                                 qxShader* shader) = 0;
    // Colour codes in the text: ^0..^7 select black, red, green, yellow, blue, cyan, magenta, white; ^^ is a
    // caret; a caret ending the range is drawn. The shadow is a black copy at (+5, +2), half as opaque.
    virtual void DrawText(const qxString& text, qxFont* font, const qxPoint& position, const qxColor& color,
                          qxShader* shader, bool shadow) = 0;
    virtual void DrawTextRange(const qxString& text, qxStringRange range, qxFont* font, const qxPoint& position,
                               const qxColor& color, qxShader* shader, bool shadow) = 0;
    virtual void DrawTextAligned(const qxString& text, qxFont* font, uint32_t unused, const qxPoint& position,
                                 uint32_t screenAnchor, const qxColor& color, qxShader* shader, bool shadow) = 0;
    virtual void DrawTextRangeAligned(const qxString& text, qxStringRange range, qxFont* font, const qxPoint& position,
                                      uint32_t screenAnchor, const qxColor& color, qxShader* shader, bool shadow) = 0;

    // Between BeginGroup and EndGroup, drawing calls that share texture, shader and drawing area gather into one
    // batch, drawn when a call that cannot join it comes (the explicit Begin among them), at a viewport or
    // resolution change, and at EndGroup; the order on screen stays the order of the calls. Nothing may draw
    // through the video device directly inside a group. Groups nest; the outermost EndGroup draws.
    virtual void BeginGroup() {}
    virtual void EndGroup() {}

    virtual void SetVirtualResolution(float width, float height) = 0;
    virtual void ResetVirtualResolution() = 0;
    // Passed to the device; with a virtual resolution the rectangle is scaled to the back buffer first.
    virtual void SetViewport(qxShaderParams* params, const qxRect& rect, float minZ, float maxZ) = 0;

    // The three sprite shaders (opaque, alpha-blended, additive) the drawer loaded on its device; callers pass
    // the one they want. Null for a drawer without materials.
    virtual qxShader* GetSolidShader() const { return nullptr; }
    virtual qxShader* GetAlphaShader() const { return nullptr; }
    virtual qxShader* GetAddShader() const { return nullptr; }
};

// A group of the batcher's drawing calls for the scope (see BeginGroup).
class qxSpriteGroup
{
  public:
    explicit qxSpriteGroup(qxSpriteBatch* batch) : m_batch(batch)
    {
        if (m_batch != nullptr)
            m_batch->BeginGroup();
    }
    ~qxSpriteGroup()
    {
        if (m_batch != nullptr)
            m_batch->EndGroup();
    }
    qxSpriteGroup(const qxSpriteGroup&) = delete;
    qxSpriteGroup& operator=(const qxSpriteGroup&) = delete;

  private:
    qxSpriteBatch* m_batch;
};

// Makes the engine's batcher on its video device (the renderer installs its own; headless runs record).
using qxSpriteBatchFactory = qxSpriteBatch* (*)(qxVideoDevice* device);

// qxVideoSpriteBatch: quads into the shared dynamic buffers, pixels to clip space, texels to coordinates
// at texel centres, text with colour codes and shadow, and the gathering of calls into shared batches.
#include "render/qxVideoSpriteBatch.h"

#include "core/qxFont.h"
#include "core/qxIndexBuffer.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "render/qxShader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{

// Colour codes ^0 to ^7.
constexpr std::array<qxColor, 8> kCodeColors{{
    {0.0f, 0.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 1.0f, 0.0f, 1.0f},
    {0.0f, 0.0f, 1.0f, 1.0f},
    {0.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
}};

// The shadow lies this far right and down of its glyph.
constexpr qxPoint kShadowOffset{5.0f, 2.0f};

// White (1, 1, 1, 1) leaves the other colour unchanged. The text code relies on this: a colour
// code has alpha 1, so the caller's alpha passes through as it is.
qxColor Modulate(const qxColor& a, const qxColor& b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Halves go up, towards positive infinity, on both sides of zero: 2.5 gives 3 and -2.5 gives -2,
// where std::round would give -3.
float Round(float value)
{
    return std::floor(value + 0.5f);
}

// Where the position lies on a sprite of this size: 0x02 wins over 0x04, 0x10 over 0x20.
qxPoint SpriteAnchor(qxPoint position, const qxPoint& size, uint32_t flags)
{
    // The position names a point on the sprite, and the subtraction turns it into the top-left
    // corner. A sprite 32 high, centred at y 100, starts at y 84. With no flag on an axis the
    // position is already the top or left edge.
    if ((flags & qxAnchorVCentre) != 0)
        position.y -= size.y / 2.0f;
    else if ((flags & qxAnchorBottom) != 0)
        position.y -= size.y;
    if ((flags & qxAnchorHCentre) != 0)
        position.x -= size.x / 2.0f;
    else if ((flags & qxAnchorRight) != 0)
        position.x -= size.x;
    return position;
}

qxPoint SizeOf(const qxRect& rect)
{
    return {rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

// The staging copy has as many vertices as the vertex stream, so a batch that Begin or Gather
// accepts fits in it.
qxVideoSpriteBatch::qxVideoSpriteBatch(qxVideoDevice* device)
    : m_device(device), m_staged(static_cast<size_t>(kCapacity))
{
    m_vertices = device->NewDynamicVertexBuffer(static_cast<int32_t>(sizeof(qxSpriteVertex)), kCapacity, true);
    m_indices = device->NewDynamicIndexBuffer(kCapacity, kCapacity, true);
    // The offsets 0, 8 and 12 mirror qxSpriteVertex. The static_assert on its size catches a
    // changed total but not reordered fields, so change the struct and this list together.
    m_declaration.reset(device->CreateVertexDeclaration({
        {0, 0, 1, 0, 0, 0},  // float2 position
        {0, 8, 4, 0, 10, 0}, // ARGB colour
        {0, 12, 1, 0, 5, 0}, // float2 texture coordinate
    }));

    // One white texel stands in wherever no texture is given, so solid fills take the same path
    // through WriteQuad and Submit as textured sprites.
    qxTextureDesc desc;
    desc.format = qxFormatR8G8B8;
    desc.imageWidth = desc.imageHeight = desc.surfaceWidth = desc.surfaceHeight = 1;
    m_white.reset(device->CreateTexture(desc));
    if (m_white != nullptr)
    {
        uint8_t white[3] = {255, 255, 255};
        m_white->Upload({0, 0, 1, 1}, 0, {white, 3}, qxFormatR8G8B8);
    }

    m_worldId = AddParam(u"World", 3, false);
    m_textureId = AddParam(u"Tex0", 3, false);
    SetMatrix(m_worldId, &m_world);

    m_solidShader.reset(device->LoadShader(u"qxSprite_Solid.QXS"));
    m_alphaShader.reset(device->LoadShader(u"qxSprite_Alpha.QXS"));
    m_addShader.reset(device->LoadShader(u"qxSprite_Add.QXS"));
    // A shader that did not load stays null and its getter returns null; the others still get
    // their parent.
    for (qxShader* const shader : {m_solidShader.get(), m_alphaShader.get(), m_addShader.get()})
    {
        if (shader != nullptr)
            shader->SetParent(this);
    }
}

// Defined here because the header only forward-declares qxVertexDeclaration, and its unique_ptr
// needs the full type to delete it. Members go in reverse order of declaration, so the sprite
// shaders are destroyed while their parent's textures and parameter block still exist.
qxVideoSpriteBatch::~qxVideoSpriteBatch() = default;

// The caller owns the returned object.
qxSpriteBatch* qxVideoSpriteBatch::Create(qxVideoDevice* device)
{
    return new qxVideoSpriteBatch(device);
}

// Fixes everything WriteQuad divides by (surface size and half area) for the whole batch. It
// leaves no room for quads: Begin or Gather must set m_quadsLocked afterwards, or nothing is
// written.
void qxVideoSpriteBatch::Start(qxTexture* texture, qxShader* shader)
{
    m_texture = texture != nullptr ? texture->GetCurrentFrame() : m_white.get();
    m_surfaceSize = m_texture != nullptr ? qxPoint(m_texture->GetWidth(), m_texture->GetHeight()) : qxPoint(1, 1);
    m_shader = shader;
    m_half = DrawingHalf();
    m_quadsWritten = 0;
    m_quadsLocked = 0;
}

// With a virtual size, the viewport's share of the back buffer is expressed in virtual units. For
// a virtual 640 x 480 on a 1280 x 960 back buffer, a 640 x 480 viewport gives 640 / 1280 * 640 / 2
// = 160 by 120, so 320 virtual units span its 640 pixels.
qxPoint qxVideoSpriteBatch::DrawingHalf() const
{
    const float viewportWidth = static_cast<float>(m_device->GetViewportWidth());
    const float viewportHeight = static_cast<float>(m_device->GetViewportHeight());
    if (!m_virtual)
        return {viewportWidth / 2.0f, viewportHeight / 2.0f};
    const qxIntPoint backBuffer = m_device->GetBackBufferSize();
    return {m_virtualSize.x / static_cast<float>(backBuffer.x) * viewportWidth / 2.0f,
            m_virtualSize.y / static_cast<float>(backBuffer.y) * viewportHeight / 2.0f};
}

// Opens a batch that the Add calls fill and Flush draws. It does not set m_gathering, so
// DrawGathered leaves it alone. Call Flush before the next Draw or Fill call: those go through
// Gather, which starts the shared staging copy afresh.
void qxVideoSpriteBatch::Begin(int32_t quads, qxTexture* texture, qxShader* shader)
{
    // An explicit batch is drawn on its own, after whatever a group gathered before it.
    DrawGathered();
    Start(texture, shader);
    // A count of zero or less, or one whose vertices exceed the stream, leaves the room at 0. The
    // Add calls and Flush that follow then do nothing.
    m_quadsLocked = quads > 0 && quads * 4 <= kCapacity ? quads : 0;
}

// Frames are compared, not handles, so an animated texture that has moved on to another frame
// starts a new batch. Texture and shader are kept as plain pointers until the batch is submitted,
// so inside a group they must stay alive until it is drawn.
void qxVideoSpriteBatch::Gather(qxTexture* texture, qxShader* shader, int32_t quads)
{
    qxTexture* const frame = texture != nullptr ? texture->GetCurrentFrame() : m_white.get();
    // m_gathering is tested because m_texture and m_shader keep their values after a draw and
    // could match a batch that is already gone. The limit is 65536 / 6 = 10922 quads, which take
    // 65532 indices.
    bool joins = m_gathering && frame == m_texture && shader == m_shader && m_quadsWritten + quads <= kMaxGathered;
    if (joins)
    {
        // A viewport set on the device behind the batcher's back still starts a batch of its own.
        const qxPoint half = DrawingHalf();
        joins = half.x == m_half.x && half.y == m_half.y;
    }
    if (!joins)
    {
        // This has to come before Start, which replaces the texture and shader the waiting quads
        // need and resets their count.
        DrawGathered();
        Start(frame, shader);
        m_gathering = true;
    }
    // Never more than the staging copy holds, whatever a caller asks for.
    m_quadsLocked = std::min(m_quadsWritten + std::max(quads, 0), kMaxGathered);
}

void qxVideoSpriteBatch::DrawGathered()
{
    if (!m_gathering)
        return;
    m_gathering = false;
    // With the room closed, WriteQuad refuses quads until the next Gather or Begin.
    m_quadsLocked = 0;
    Submit(m_quadsWritten);
    m_quadsWritten = 0;
}

void qxVideoSpriteBatch::EndCall()
{
    // Inside a group the quads stay staged, so the next call's Gather can add to them.
    if (m_groupDepth == 0)
        DrawGathered();
}

void qxVideoSpriteBatch::BeginGroup()
{
    // Groups nest by counting: with two open, the first EndGroup draws nothing and the second
    // draws what is left.
    ++m_groupDepth;
}

void qxVideoSpriteBatch::EndGroup()
{
    // An EndGroup without a matching BeginGroup is ignored, and the depth never falls below 0.
    if (m_groupDepth > 0 && --m_groupDepth == 0)
        DrawGathered();
}

void qxVideoSpriteBatch::WriteQuad(const qxPoint (&corners)[4], const qxPoint (&texels)[4], const qxColor& color)
{
    // Quads beyond the reserved room are dropped silently, which keeps writes inside the staging
    // copy.
    if (m_quadsWritten >= m_quadsLocked)
        return;
    const uint32_t packed = PackColor(color);
    qxSpriteVertex* const vertex = m_staged.data() + static_cast<size_t>(m_quadsWritten) * 4;
    for (size_t i = 0; i < 4; ++i)
    {
        // With a half width of 640, x 0 becomes -1, 640 becomes 0 and 1280 becomes 1. The y axis
        // is flipped because pixels count downwards and clip space upwards.
        vertex[i].x = corners[i].x / m_half.x - 1.0f;
        vertex[i].y = 1.0f - corners[i].y / m_half.y;
        vertex[i].color = packed;
        // Half a texel is added to every corner: texel 32 on a surface 64 wide gives 32.5 / 64 =
        // 0.5078.
        vertex[i].u = (texels[i].x + 0.5f) / m_surfaceSize.x;
        vertex[i].v = (texels[i].y + 0.5f) / m_surfaceSize.y;
    }
    ++m_quadsWritten;
}

// The destination takes the source's size, so one texel covers one unit of the batch's
// coordinates.
void qxVideoSpriteBatch::AddQuad(const qxRect& source, const qxPoint& position, const qxColor& color)
{
    const qxPoint size = SizeOf(source);
    AddStretchedQuad(source, MakeRect(position, size), color);
}

void qxVideoSpriteBatch::AddStretchedQuad(const qxRect& source, const qxRect& destination, const qxColor& color)
{
    // Corners and texels must run in this same order, because the index pattern in Submit is built
    // on it. The texels are taken as given, so a source with left and right swapped draws
    // mirrored.
    const qxPoint corners[4] = {{destination.left, destination.top},
                                {destination.left, destination.bottom},
                                {destination.right, destination.bottom},
                                {destination.right, destination.top}};
    const qxPoint texels[4] = {{source.left, source.top},
                               {source.left, source.bottom},
                               {source.right, source.bottom},
                               {source.right, source.top}};
    WriteQuad(corners, texels, color);
}

void qxVideoSpriteBatch::AddSolidQuad(const qxRect& destination, const qxColor& color)
{
    // The white texture is one texel: every coordinate samples it.
    AddStretchedQuad({}, destination, color);
}

// The quad spans the texture's whole image size around the centre; the source rectangle only picks
// the texels and does not affect the size.
void qxVideoSpriteBatch::AddRotatedQuad(const qxRect& source, const qxPoint& centre, const qxMatrix2& matrix,
                                        const qxColor& color)
{
    const float halfWidth = m_texture != nullptr ? static_cast<float>(m_texture->GetImageWidth()) / 2.0f : 0.0f;
    const float halfHeight = m_texture != nullptr ? static_cast<float>(m_texture->GetImageHeight()) / 2.0f : 0.0f;
    const qxPoint offsets[4] = {
        {-halfWidth, -halfHeight}, {-halfWidth, halfHeight}, {halfWidth, halfHeight}, {halfWidth, -halfHeight}};
    qxPoint corners[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        // Each offset is a row vector times the matrix, so a matrix that scales also resizes the
        // sprite. For a 64 x 32 image and m00 = 0, m01 = 1, m10 = -1, m11 = 0, the top-left offset
        // (-32, -16) becomes (16, -32): a quarter turn clockwise on screen.
        corners[i] = {centre.x + offsets[i].x * matrix.m00 + offsets[i].y * matrix.m10,
                      centre.y + offsets[i].x * matrix.m01 + offsets[i].y * matrix.m11};
    }
    const qxPoint texels[4] = {{source.left, source.top},
                               {source.left, source.bottom},
                               {source.right, source.bottom},
                               {source.right, source.top}};
    WriteQuad(corners, texels, color);
}

// Works from m_half, so a batch must have been started first. With a half area of 640 x 360,
// position (-10, -10) anchored right and bottom becomes (1270, 710).
qxPoint qxVideoSpriteBatch::ScreenAnchor(qxPoint position, uint32_t flags) const
{
    // The drawing area in the batch's coordinates: the virtual size when one is set.
    if ((flags & qxAnchorVCentre) != 0)
        position.y += m_half.y;
    else if ((flags & qxAnchorBottom) != 0)
        position.y += m_half.y * 2.0f;
    if ((flags & qxAnchorHCentre) != 0)
        position.x += m_half.x;
    else if ((flags & qxAnchorRight) != 0)
        position.x += m_half.x * 2.0f;
    return position;
}

void qxVideoSpriteBatch::AddAlignedQuad(const qxRect& source, uint32_t spriteAnchor, const qxPoint& position,
                                        uint32_t screenAnchor, const qxColor& color)
{
    // The two anchors add up. A 100 x 50 sprite centred both ways at (0, 0) goes to (-50, -25),
    // then with a half area of 640 x 360 to (590, 335), which puts its middle at (640, 360).
    AddQuad(source, ScreenAnchor(SpriteAnchor(position, SizeOf(source), spriteAnchor), screenAnchor), color);
}

void qxVideoSpriteBatch::Flush(int32_t quads)
{
    // No room means no open batch: Begin refused the count, or the batch was already flushed.
    if (m_quadsLocked == 0)
        return;
    m_quadsLocked = 0;
    // The count is cut to what was written, since staged vertices beyond that are left from
    // earlier batches. A smaller count draws only the first quads and drops the rest.
    Submit(std::clamp(quads, 0, m_quadsWritten));
    m_quadsWritten = 0;
}

void qxVideoSpriteBatch::Submit(int32_t quads)
{
    if (quads <= 0 || m_vertices == nullptr || m_vertices->vertices == nullptr || m_indices == nullptr ||
        m_indices->indices == nullptr)
        return;
    auto* const vertexBytes = static_cast<uint8_t*>(m_vertices->Lock(quads * 4));
    const bool indicesLocked = m_indices->Lock(quads * 6) != nullptr;
    qxIndexBuffer* const indices = m_indices->indices.get();
    qxVertexBuffer* const vertices = m_vertices->vertices.get();
    if (vertexBytes == nullptr || !indicesLocked)
    {
        // Half a batch cannot be drawn: whatever did lock is let go, and the quads are dropped.
        if (vertexBytes != nullptr)
            vertices->Unlock();
        if (indicesLocked)
            indices->Unlock();
        return;
    }
    std::memcpy(vertexBytes, m_staged.data(), static_cast<size_t>(quads) * 4 * sizeof(qxSpriteVertex));
    // Two triangles share the diagonal from top-left to bottom-right, and both wind the same way.
    static constexpr std::array<uint32_t, 6> kOrder{0, 2, 1, 0, 3, 2};
    for (int32_t quad = 0; quad < quads; ++quad)
    {
        for (size_t i = 0; i < kOrder.size(); ++i)
        {
            // Vertex numbers count from the start of this batch: quad 2 gets 8, 10, 9, 8, 11, 10.
            // The base vertex set below moves them to the batch's place in the stream.
            uint32_t* const slot = indices->GetElement(quad * 6 + static_cast<int32_t>(i));
            if (slot != nullptr)
                *slot = static_cast<uint32_t>(quad * 4) + kOrder[i];
        }
    }
    indices->Unlock();
    // The base is taken before the write position advances, otherwise the draw would begin behind
    // its own data. Ten quads move the index position by 60 and the vertex position by 40, where
    // the next batch is appended.
    indices->SetBaseIndex(m_indices->writePosition);
    m_indices->writePosition += quads * 6;
    vertices->Unlock();
    vertices->SetBaseVertex(m_vertices->writePosition);
    m_vertices->writePosition += quads * 4;
    // Set before SetShader, since the sprite shaders look the texture up through this object.
    SetTexture(m_textureId, m_texture);
    SetMatrix(m_worldId, &m_world);
    m_device->SetStreamSource(0, vertices);
    m_device->SetIndices(indices);
    m_device->SetVertexDeclaration(m_declaration.get());
    m_device->SetShader(m_shader, 0, 0);
    // Both ranges start at 0 because the base index and base vertex already point at this batch.
    m_device->DrawIndexed({0, quads * 6}, {0, quads * 4}, qxTriangleList);
}

void qxVideoSpriteBatch::DrawSprite(qxTexture* texture, const qxRect& source, const qxPoint& position,
                                    const qxColor& color, qxShader* shader)
{
    // Gather comes first in each drawing call: it reserves the room and sets the half area and
    // surface size that the Add functions use.
    Gather(texture, shader, 1);
    AddQuad(source, position, color);
    EndCall();
}

void qxVideoSpriteBatch::DrawSpriteStretched(qxTexture* texture, const qxRect& source, const qxRect& destination,
                                             const qxColor& color, qxShader* shader)
{
    Gather(texture, shader, 1);
    AddStretchedQuad(source, destination, color);
    EndCall();
}

void qxVideoSpriteBatch::DrawSpriteAligned(qxTexture* texture, const qxRect& source, uint32_t spriteAnchor,
                                           const qxPoint& position, uint32_t screenAnchor, const qxColor& color,
                                           qxShader* shader)
{
    Gather(texture, shader, 1);
    AddAlignedQuad(source, spriteAnchor, position, screenAnchor, color);
    EndCall();
}

void qxVideoSpriteBatch::DrawSpriteRotated(qxTexture* texture, const qxRect& source, uint32_t spriteAnchor,
                                           const qxPoint& position, const qxMatrix2& matrix, uint32_t screenAnchor,
                                           const qxColor& color, qxShader* shader)
{
    Gather(texture, shader, 1);
    // Read after Gather, when m_texture is the frame being drawn. The whole image is measured, as
    // AddRotatedQuad spans it too.
    const qxPoint imageSize = m_texture != nullptr ? qxPoint(static_cast<float>(m_texture->GetImageWidth()),
                                                             static_cast<float>(m_texture->GetImageHeight()))
                                                   : qxPoint();
    AddRotatedQuad(source, ScreenAnchor(SpriteAnchor(position, imageSize, spriteAnchor), screenAnchor), matrix, color);
    EndCall();
}

void qxVideoSpriteBatch::FillRect(const qxRect& destination, const qxColor& color, qxShader* shader)
{
    // Fills with the same shader share a batch inside a group, while a sprite with another texture
    // between them splits it.
    Gather(m_white.get(), shader, 1);
    AddSolidQuad(destination, color);
    EndCall();
}

void qxVideoSpriteBatch::FillRectAligned(const qxRect& destination, uint32_t screenAnchor, const qxColor& color,
                                         qxShader* shader)
{
    Gather(m_white.get(), shader, 1);
    // Both corners move by the same offset, so the rectangle keeps its size.
    const qxPoint topLeft = ScreenAnchor({destination.left, destination.top}, screenAnchor);
    const qxPoint bottomRight = ScreenAnchor({destination.right, destination.bottom}, screenAnchor);
    AddSolidQuad({topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, color);
    EndCall();
}

void qxVideoSpriteBatch::DrawText(const qxString& text, qxFont* font, const qxPoint& position, const qxColor& color,
                                  qxShader* shader, bool shadow)
{
    DrawTextGlyphs(text, {0, text.Length()}, font, position, false, 0, color, shader, shadow);
}

void qxVideoSpriteBatch::DrawTextRange(const qxString& text, qxStringRange range, qxFont* font, const qxPoint& position,
                                       const qxColor& color, qxShader* shader, bool shadow)
{
    DrawTextGlyphs(text, range, font, position, false, 0, color, shader, shadow);
}

// The unnamed argument is ignored, and the text is not measured: the screen anchor only moves the
// point where it starts. Right-aligned text needs its own width already taken off the position.
void qxVideoSpriteBatch::DrawTextAligned(const qxString& text, qxFont* font, uint32_t, const qxPoint& position,
                                         uint32_t screenAnchor, const qxColor& color, qxShader* shader, bool shadow)
{
    DrawTextGlyphs(text, {0, text.Length()}, font, position, true, screenAnchor, color, shader, shadow);
}

void qxVideoSpriteBatch::DrawTextRangeAligned(const qxString& text, qxStringRange range, qxFont* font,
                                              const qxPoint& position, uint32_t screenAnchor, const qxColor& color,
                                              qxShader* shader, bool shadow)
{
    DrawTextGlyphs(text, range, font, position, true, screenAnchor, color, shader, shadow);
}

// Walks the range once, carrying the current code colour and the pen. The anchor is applied per
// glyph, after Gather has set the half area it depends on.
void qxVideoSpriteBatch::DrawTextGlyphs(const qxString& text, qxStringRange range, qxFont* font,
                                        const qxPoint& position, bool aligned, uint32_t screenAnchor,
                                        const qxColor& color, qxShader* shader, bool shadow)
{
    if (font == nullptr)
        return;
    // A range reaching past the text is cut to it: the characters beyond are not the caller's.
    const int32_t start = std::clamp(range.start, 0, text.Length());
    // For a text of 10 characters, start 8 and count 5 give 8 to 10; a negative count gives an
    // empty range.
    const int32_t end = std::clamp(start + std::max(0, range.count), start, text.Length());
    // Each call begins in white, so a colour code that lies before the range has no effect on it.
    qxColor current = kCodeColors[7];
    qxPoint pen{position.x - font->GetMargin(), position.y - font->GetMargin()};
    // Half the caller's alpha, so the shadow fades with the text; colour codes do not touch it.
    const qxColor shadowColor{0.0f, 0.0f, 0.0f, color.a * 0.5f};
    for (int32_t i = start; i < end; ++i)
    {
        char16_t character = text[i];
        if (character == 0)
            break;
        // "^1" turns the text red and draws nothing, "^^" draws one caret, and a caret before any
        // other character vanishes together with it. A caret that ends the range has nothing to
        // pair with and is drawn.
        if (character == u'^' && i + 1 < end)
        {
            const char16_t next = text[++i];
            if (next >= u'0' && next <= u'7')
                current = kCodeColors[static_cast<size_t>(next - u'0')];
            if (next != u'^')
                continue;
        }
        qxRect source;
        float advance = 0.0f;
        qxTexture* glyphTexture = nullptr;
        font->GetGlyph(character, source, advance, glyphTexture);
        if (glyphTexture != nullptr)
        {
            // Whole texels keep the glyph's size whole as well, since AddQuad takes the size from
            // the source.
            source = {Round(source.left), Round(source.top), Round(source.right), Round(source.bottom)};
            // Each glyph's shadow goes just before it, as separate draws would have laid them over each other.
            Gather(glyphTexture, shader, shadow ? 2 : 1);
            const qxPoint glyphPen = aligned ? ScreenAnchor(pen, screenAnchor) : pen;
            if (shadow)
                AddQuad(source, {glyphPen.x + kShadowOffset.x, glyphPen.y + kShadowOffset.y}, shadowColor);
            AddQuad(source, glyphPen, Modulate(current, color));
        }
        // The pen moves on even when the glyph has no texture, so such characters still leave
        // their gap.
        pen.x += advance;
    }
    // Outside the loop, so the glyphs stay in one batch for as long as Gather lets them join. If
    // nothing was gathered it does nothing.
    EndCall();
}

// Width and height must not be zero, as they are divisors here and in SetViewport. On a 1280 x 720
// back buffer, 800 x 600 gives a scale of 1.6 by 1.2.
void qxVideoSpriteBatch::SetVirtualResolution(float width, float height)
{
    DrawGathered();
    m_virtual = true;
    m_virtualSize = {width, height};
    // Plain ratios: whole-number quotients would make 1280 / 800 a scale of 1.
    const qxIntPoint backBuffer = m_device->GetBackBufferSize();
    m_scale = {static_cast<float>(backBuffer.x) / width, static_cast<float>(backBuffer.y) / height};
}

void qxVideoSpriteBatch::ResetVirtualResolution()
{
    DrawGathered();
    // The old virtual size stays stored but is not read while this is false.
    m_virtual = false;
    m_scale = {1.0f, 1.0f};
}

void qxVideoSpriteBatch::SetViewport(qxShaderParams* params, const qxRect& rect, float minZ, float maxZ)
{
    // Quads gathered so far belong to the old viewport and must reach the device before it
    // changes.
    DrawGathered();
    qxRect scaled = rect;
    if (m_virtual)
    {
        const qxIntPoint backBuffer = m_device->GetBackBufferSize();
        const float sx = static_cast<float>(backBuffer.x) / m_virtualSize.x;
        const float sy = static_cast<float>(backBuffer.y) / m_virtualSize.y;
        // The device takes pixels: with a virtual 640 x 480 on a 1280 x 960 back buffer, a
        // rectangle 320 x 240 becomes 640 x 480. DrawingHalf converts the other way, so drawing
        // inside it still uses virtual units.
        scaled = {rect.left * sx, rect.top * sy, rect.right * sx, rect.bottom * sy};
    }
    m_device->SetViewport(params, scaled, minZ, maxZ);
}

// qxRecordingSpriteBatch: each call becomes one record.
#include "core/qxRecordingSpriteBatch.h"

#include "base/qxUtil.h"

// Turns each drawing call into a qxRecordedDraw and passes it to Record, which writes a journal
// line when a journal is set and then keeps the record in m_draws. A record holds the arguments it
// has fields for; the other fields keep their defaults. The quad calls between Begin and Flush are
// also counted in m_pending. The virtual resolution calls only change state and leave no record.
qxSpriteBatch* qxRecordingSpriteBatch::Create(qxVideoDevice*)
{
    return new qxRecordingSpriteBatch();
}

// The journal belongs to the caller and is written to here, so it must outlive this object or be
// taken away first with SetJournal(nullptr).
qxRecordingSpriteBatch::~qxRecordingSpriteBatch()
{
    if (m_journal != nullptr)
        m_journal->push_back("sprite deleted");
}

// Takes the record by value so that callers can move theirs in. The journal line must be built
// first, because the last statement moves the record away.
void qxRecordingSpriteBatch::Record(qxRecordedDraw draw)
{
    if (m_journal != nullptr)
    {
        // Appended piece by piece: g++ 12 warns of an overlap (-Wrestrict) in a literal + temporary string.
        std::string line = "sprite " + draw.call;
        // Calls without text get no trailing space: a flush gives "sprite Flush", while drawing
        // the text Hello gives "sprite DrawText Hello".
        if (!draw.text.IsEmpty())
            line.append(" ").append(NarrowString(draw.text));
        m_journal->push_back(std::move(line));
    }
    // Only m_draws is limited in length; the journal keeps every line.
    AppendKeepingNewest(m_draws, std::move(draw), kKeptDraws);
}

// Starts the quad count again, even if the quads before it were not flushed. The texture and
// shader are stored in this record only, so for the quads that follow they must be looked up here.
void qxRecordingSpriteBatch::Begin(int32_t, qxTexture* texture, qxShader* shader)
{
    m_pending = 0;
    qxRecordedDraw draw;
    draw.call = "Begin";
    draw.texture = texture;
    draw.shader = shader;
    Record(std::move(draw));
}

// The source rectangle and position are kept as given; destination stays at its default, since no
// target size is worked out.
void qxRecordingSpriteBatch::AddQuad(const qxRect& source, const qxPoint& position, const qxColor& color)
{
    // Each quad call adds one: Begin, AddQuad and AddSolidQuad leave a count of 2.
    ++m_pending;
    qxRecordedDraw draw;
    draw.call = "AddQuad";
    draw.position = position;
    draw.source = source;
    draw.color = color;
    Record(std::move(draw));
}

// The target is in destination here, and position stays at its default.
void qxRecordingSpriteBatch::AddStretchedQuad(const qxRect& source, const qxRect& destination, const qxColor& color)
{
    ++m_pending;
    qxRecordedDraw draw;
    draw.call = "AddStretchedQuad";
    draw.source = source;
    draw.destination = destination;
    draw.color = color;
    Record(std::move(draw));
}

// Has no source rectangle, so a test should look only at destination and colour.
void qxRecordingSpriteBatch::AddSolidQuad(const qxRect& destination, const qxColor& color)
{
    ++m_pending;
    qxRecordedDraw draw;
    draw.call = "AddSolidQuad";
    draw.destination = destination;
    draw.color = color;
    Record(std::move(draw));
}

// The centre is stored in position. The matrix is not kept, so two calls that differ only in
// rotation leave equal records.
void qxRecordingSpriteBatch::AddRotatedQuad(const qxRect& source, const qxPoint& centre, const qxMatrix2&,
                                            const qxColor& color)
{
    ++m_pending;
    qxRecordedDraw draw;
    draw.call = "AddRotatedQuad";
    draw.position = centre;
    draw.source = source;
    draw.color = color;
    Record(std::move(draw));
}

// The anchors are stored beside the position and not applied to it, so a test sees the caller's
// values and not a final screen place.
void qxRecordingSpriteBatch::AddAlignedQuad(const qxRect& source, uint32_t spriteAnchor, const qxPoint& position,
                                            uint32_t screenAnchor, const qxColor& color)
{
    ++m_pending;
    qxRecordedDraw draw;
    draw.call = "AddAlignedQuad";
    draw.position = position;
    draw.source = source;
    draw.spriteAnchor = spriteAnchor;
    draw.screenAnchor = screenAnchor;
    draw.color = color;
    Record(std::move(draw));
}

// Sets the count to 0, so GetPendingQuads must be read before this call to learn how many quads
// were added.
void qxRecordingSpriteBatch::Flush(int32_t)
{
    m_pending = 0;
    qxRecordedDraw draw;
    draw.call = "Flush";
    Record(std::move(draw));
}

// The direct draws carry their own texture and shader and leave m_pending alone, so one made
// between Begin and Flush does not change the quad count.
void qxRecordingSpriteBatch::DrawSprite(qxTexture* texture, const qxRect& source, const qxPoint& position,
                                        const qxColor& color, qxShader* shader)
{
    qxRecordedDraw draw;
    draw.call = "DrawSprite";
    draw.position = position;
    draw.source = source;
    draw.color = color;
    draw.texture = texture;
    draw.shader = shader;
    Record(std::move(draw));
}

void qxRecordingSpriteBatch::DrawSpriteStretched(qxTexture* texture, const qxRect& source, const qxRect& destination,
                                                 const qxColor& color, qxShader* shader)
{
    qxRecordedDraw draw;
    draw.call = "DrawSpriteStretched";
    draw.source = source;
    draw.destination = destination;
    draw.color = color;
    draw.texture = texture;
    draw.shader = shader;
    Record(std::move(draw));
}

void qxRecordingSpriteBatch::DrawSpriteAligned(qxTexture* texture, const qxRect& source, uint32_t spriteAnchor,
                                               const qxPoint& position, uint32_t screenAnchor, const qxColor& color,
                                               qxShader* shader)
{
    qxRecordedDraw draw;
    draw.call = "DrawSpriteAligned";
    draw.position = position;
    draw.source = source;
    draw.spriteAnchor = spriteAnchor;
    draw.screenAnchor = screenAnchor;
    draw.color = color;
    draw.texture = texture;
    draw.shader = shader;
    Record(std::move(draw));
}

// The matrix is not kept; apart from the call name, the record equals that of DrawSpriteAligned
// with the same arguments.
void qxRecordingSpriteBatch::DrawSpriteRotated(qxTexture* texture, const qxRect& source, uint32_t spriteAnchor,
                                               const qxPoint& position, const qxMatrix2&, uint32_t screenAnchor,
                                               const qxColor& color, qxShader* shader)
{
    qxRecordedDraw draw;
    draw.call = "DrawSpriteRotated";
    draw.position = position;
    draw.source = source;
    draw.spriteAnchor = spriteAnchor;
    draw.screenAnchor = screenAnchor;
    draw.color = color;
    draw.texture = texture;
    draw.shader = shader;
    Record(std::move(draw));
}

// The texture stays null, which fits a fill that takes none.
void qxRecordingSpriteBatch::FillRect(const qxRect& destination, const qxColor& color, qxShader* shader)
{
    qxRecordedDraw draw;
    draw.call = "FillRect";
    draw.destination = destination;
    draw.color = color;
    draw.shader = shader;
    Record(std::move(draw));
}

// The rectangle is stored as passed, still relative to screenAnchor.
void qxRecordingSpriteBatch::FillRectAligned(const qxRect& destination, uint32_t screenAnchor, const qxColor& color,
                                             qxShader* shader)
{
    qxRecordedDraw draw;
    draw.call = "FillRectAligned";
    draw.destination = destination;
    draw.screenAnchor = screenAnchor;
    draw.color = color;
    draw.shader = shader;
    Record(std::move(draw));
}

void qxRecordingSpriteBatch::DrawText(const qxString& text, qxFont* font, const qxPoint& position, const qxColor& color,
                                      qxShader* shader, bool shadow)
{
    qxRecordedDraw draw;
    draw.call = "DrawText";
    draw.text = text;
    draw.position = position;
    draw.color = color;
    draw.font = font;
    draw.shader = shader;
    draw.shadow = shadow;
    Record(std::move(draw));
}

void qxRecordingSpriteBatch::DrawTextRange(const qxString& text, qxStringRange range, qxFont* font,
                                           const qxPoint& position, const qxColor& color, qxShader* shader, bool shadow)
{
    qxRecordedDraw draw;
    draw.call = "DrawTextRange";
    // Only the selected part is stored, so the record and journal show the text that would appear:
    // the last three characters of "Score 100" give "100". Where the part began in the full text
    // is lost.
    draw.text = text.Substring(range);
    draw.position = position;
    draw.color = color;
    draw.font = font;
    draw.shader = shader;
    draw.shadow = shadow;
    Record(std::move(draw));
}

// Both anchors are recorded as passed, and the text is not measured, so position is the caller's
// point and not the corner of the text.
void qxRecordingSpriteBatch::DrawTextAligned(const qxString& text, qxFont* font, uint32_t spriteAnchor,
                                             const qxPoint& position, uint32_t screenAnchor, const qxColor& color,
                                             qxShader* shader, bool shadow)
{
    qxRecordedDraw draw;
    draw.call = "DrawTextAligned";
    draw.text = text;
    draw.position = position;
    draw.spriteAnchor = spriteAnchor;
    draw.screenAnchor = screenAnchor;
    draw.color = color;
    draw.font = font;
    draw.shader = shader;
    draw.shadow = shadow;
    Record(std::move(draw));
}

// Stores the cut-out text as DrawTextRange does. There is no sprite anchor to pass, so that field
// stays 0.
void qxRecordingSpriteBatch::DrawTextRangeAligned(const qxString& text, qxStringRange range, qxFont* font,
                                                  const qxPoint& position, uint32_t screenAnchor, const qxColor& color,
                                                  qxShader* shader, bool shadow)
{
    qxRecordedDraw draw;
    draw.call = "DrawTextRangeAligned";
    draw.text = text.Substring(range);
    draw.position = position;
    draw.screenAnchor = screenAnchor;
    draw.color = color;
    draw.font = font;
    draw.shader = shader;
    draw.shadow = shadow;
    Record(std::move(draw));
}

// Leaves no record and does not scale later ones: their coordinates stay as the caller gave them.
void qxRecordingSpriteBatch::SetVirtualResolution(float width, float height)
{
    m_virtual = true;
    m_virtualSize = {width, height};
}

// The last size stays in m_virtualSize, so HasVirtualResolution must be asked before
// GetVirtualResolution is relied on.
void qxRecordingSpriteBatch::ResetVirtualResolution()
{
    m_virtual = false;
}

// The rectangle goes into destination; the shader parameters and the depth range are not kept.
void qxRecordingSpriteBatch::SetViewport(qxShaderParams*, const qxRect& rect, float, float)
{
    qxRecordedDraw draw;
    draw.call = "SetViewport";
    draw.destination = rect;
    Record(std::move(draw));
}

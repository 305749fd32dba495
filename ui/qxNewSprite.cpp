// qxNewSprite: drawing and texture ownership.
#include "ui/qxNewSprite.h"

#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "ui/qxUI.h"

qxNewSprite::~qxNewSprite() = default;

// m_ownTexture stays null in the copy, so only the owning sprite deletes the texture; the copy
// must not be drawn with it afterwards.
qxNewSprite::qxNewSprite(const qxNewSprite& other) : qxNewDrawable(other), m_texture(other.m_texture)
{
}

qxNewSprite& qxNewSprite::operator=(const qxNewSprite& other)
{
    if (this != &other)
    {
        // Gives up a texture of its own unless the other sprite was sharing that very one.
        ShareTexture(other.m_texture);
        qxNewDrawable::operator=(other);
    }
    return *this;
}

void qxNewSprite::SetTexture(std::unique_ptr<qxTexture> texture)
{
    // The assignment deletes the texture owned before, so m_texture has to be refreshed at once. A
    // null argument returns the sprite to its plain colour.
    m_ownTexture = std::move(texture);
    m_texture = m_ownTexture.get();
}

void qxNewSprite::ShareTexture(qxTexture* texture)
{
    // Sharing the texture the sprite already owns keeps it.
    if (texture != m_ownTexture.get())
        m_ownTexture.reset();
    m_texture = texture;
}

void qxNewSprite::LoadTexture(qxVideoDevice* video, const qxString& name)
{
    if (video != nullptr)
        SetTexture(std::unique_ptr<qxTexture>(video->GetTexture(name)));
}

void qxNewSprite::Draw(const qxUI& ui, const qxPoint& position, const qxPoint& size) const
{
    qxSpriteBatch* const batch = ui.Batch();
    if (!visible || batch == nullptr)
        return;
    const qxRect destination = MakeRect(position, size);
    // A texture takes precedence: neither the colour nor the pulse affects it.
    if (m_texture != nullptr)
    {
        const qxRect source(0.0f, 0.0f, static_cast<float>(m_texture->GetImageWidth()),
                            static_cast<float>(m_texture->GetImageHeight()));
        batch->DrawSpriteStretched(m_texture, source, destination, {1.0f, 1.0f, 1.0f, 1.0f}, batch->GetAlphaShader());
        return;
    }
    // The pulse alters a local copy, leaving the stored alpha as it was set.
    qxColor fill = color;
    if (pulseOn)
        fill.a = GetPulse(ui.Time());
    batch->FillRect(destination, fill, batch->GetAlphaShader());
}

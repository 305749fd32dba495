// qxNewSprite: drawing and texture ownership.
#include "qxNewSprite.h"

#include "qxSpriteBatch.h"
#include "qxTexture.h"
#include "qxUI.h"
#include "qxVideoDevice.h"

qxNewSprite::~qxNewSprite()
{
    if (m_ownsTexture)
        delete m_texture;
}

qxNewSprite::qxNewSprite(const qxNewSprite& other) : qxNewDrawable(other), m_texture(other.m_texture)
{
}

qxNewSprite& qxNewSprite::operator=(const qxNewSprite& other)
{
    if (this != &other)
    {
        SetTexture(other.m_texture, false);
        qxNewDrawable::operator=(other);
    }
    return *this;
}

void qxNewSprite::SetTexture(qxTexture* texture, bool owns)
{
    if (m_ownsTexture && texture != m_texture)
        delete m_texture;
    m_texture = texture;
    m_ownsTexture = owns;
}

void qxNewSprite::LoadTexture(const qxString& name)
{
    if (qxVideoDevice* const video = qxUI::Video())
        SetTexture(video->GetTexture(name), true);
}

void qxNewSprite::Draw(const qxPoint& position, const qxPoint& size) const
{
    qxSpriteBatch* const batch = qxUI::Batch();
    if (!visible || batch == nullptr)
        return;
    const qxRect destination = MakeRect(position, size);
    if (m_texture != nullptr)
    {
        const qxRect source(0.0f, 0.0f, static_cast<float>(m_texture->GetImageWidth()),
                            static_cast<float>(m_texture->GetImageHeight()));
        batch->DrawSpriteStretched(m_texture, source, destination, {1.0f, 1.0f, 1.0f, 1.0f},
                                   qxSpriteBatch::s_alphaShader);
        return;
    }
    qxColor fill = color;
    if (pulseOn)
        fill.a = GetPulse();
    batch->FillRect(destination, fill, qxSpriteBatch::s_alphaShader);
}

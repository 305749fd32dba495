// qxNewSprite: a textured or plain-coloured rectangle of the section-menu widgets.
#pragma once

#include "qxNewDrawable.h"
#include "qxPoint.h"
#include "qxString.h"

class qxTexture;

class qxNewSprite : public qxNewDrawable
{
  public:
    qxNewSprite() = default;
    explicit qxNewSprite(const qxColor& fill) { color = fill; }
    // Deletes the texture when it owns it.
    ~qxNewSprite();
    // A copy shares the texture without owning it.
    qxNewSprite(const qxNewSprite& other);
    qxNewSprite& operator=(const qxNewSprite& other);

    // The whole texture stretched over the rectangle in opaque white; without one the rectangle filled with
    // the colour, whose alpha pulses when the pulse is on.
    void Draw(const qxPoint& position, const qxPoint& size) const;
    // From the texture manager; the sprite owns it.
    void LoadTexture(const qxString& name);
    // Not owned unless `owns`.
    void SetTexture(qxTexture* texture, bool owns);
    qxTexture* GetTexture() const { return m_texture; }

  private:
    qxTexture* m_texture = nullptr;
    bool m_ownsTexture = false;
};

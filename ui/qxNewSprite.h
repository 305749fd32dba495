// qxNewSprite: a textured or plain-coloured rectangle of the section-menu widgets.
#pragma once

#include "base/qxPoint.h"
#include "base/qxString.h"
#include "core/qxTexture.h"
#include "ui/qxNewDrawable.h"

#include <memory>

class qxUI;
class qxVideoDevice;

class qxNewSprite : public qxNewDrawable
{
  public:
    qxNewSprite() = default;
    explicit qxNewSprite(const qxColor& fill) { color = fill; }
    ~qxNewSprite();
    // A copy shares the texture without owning it.
    qxNewSprite(const qxNewSprite& other);
    qxNewSprite& operator=(const qxNewSprite& other);

    // The whole texture stretched over the rectangle in opaque white; without one the rectangle filled with
    // the colour, whose alpha pulses when the pulse is on.
    void Draw(const qxUI& ui, const qxPoint& position, const qxPoint& size) const;
    // From the device's texture manager (nothing without a device); the sprite owns it.
    void LoadTexture(qxVideoDevice* video, const qxString& name);
    void SetTexture(std::unique_ptr<qxTexture> texture);
    // Draws another's texture, which must outlive the sprite or be replaced first.
    void ShareTexture(qxTexture* texture);
    qxTexture* GetTexture() const { return m_texture; }

  private:
    // Set when the sprite's texture is its own.
    std::unique_ptr<qxTexture> m_ownTexture;
    qxTexture* m_texture = nullptr;
};

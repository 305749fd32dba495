// qxDepthStencil: a depth-stencil surface the video device created.
#pragma once

#include <cstdint>

// Keeps the size, format and discard flag exactly as constructed, for callers to read; derived
// classes reach the fields directly.
class qxDepthStencil
{
  public:
    qxDepthStencil(int32_t width, int32_t height, int32_t format, bool discard)
        : m_width(width), m_height(height), m_format(format), m_discard(discard)
    {
    }
    // Virtual, so deleting a derived surface through a base pointer runs its own destructor too.
    virtual ~qxDepthStencil() = default;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetFormat() const { return m_format; }
    bool GetDiscard() const { return m_discard; }

  protected:
    int32_t m_width;
    int32_t m_height;
    int32_t m_format;
    bool m_discard;
};

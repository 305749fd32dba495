// qxGLDepthStencil: a depth-stencil surface as a GL renderbuffer.
#pragma once

#include "core/qxDepthStencil.h"

#include <cstdint>

// Declares a depth surface that holds its renderbuffer name and a device pointer, which its
// destructor uses to unregister it.
class qxGLVideo;

class qxGLDepthStencil : public qxDepthStencil
{
  public:
    qxGLDepthStencil(qxGLVideo* device, int32_t width, int32_t height, int32_t d3dFormat, bool discard);
    ~qxGLDepthStencil() override;
    bool IsValid() const { return m_renderbuffer != 0; }
    uint32_t GetName() const { return m_renderbuffer; }
    void Abandon();

  private:
    // Not owned; null after Abandon.
    qxGLVideo* m_device;
    uint32_t m_renderbuffer = 0;
};

// qxGLDepthStencil: creation and release of the renderbuffer.
#include "render/qxGLDepthStencil.h"

#include "render/qxGLVideo.h"
#include "render/qxTextureFormats.h"

#include <epoxy/gl.h>

// Allocates one renderbuffer for a depth surface and ties its life to the device. A refused size
// leaves the name 0, which IsValid reports.
qxGLDepthStencil::qxGLDepthStencil(qxGLVideo* device, int32_t width, int32_t height, int32_t d3dFormat, bool discard)
    : qxDepthStencil(width, height, FromD3DFormat(d3dFormat), discard), m_device(device)
{
    // Formats other than the two named here get 24-bit depth with 8-bit stencil.
    const GLenum internal = d3dFormat == qxD3DD16   ? GL_DEPTH_COMPONENT16
                            : d3dFormat == qxD3DD32 ? GL_DEPTH_COMPONENT32F
                                                    : GL_DEPTH24_STENCIL8;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return;
    glGenRenderbuffers(1, &m_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
}

qxGLDepthStencil::~qxGLDepthStencil()
{
    if (m_device != nullptr && m_device->MakeCurrent())
    {
        m_device->ForgetDepthStencil(this);
        glDeleteRenderbuffers(1, &m_renderbuffer);
    }
}

// Deletes without making the context current, so the caller must have done so. The null device
// then keeps the destructor away from GL.
void qxGLDepthStencil::Abandon()
{
    glDeleteRenderbuffers(1, &m_renderbuffer);
    m_renderbuffer = 0;
    m_device = nullptr;
}

// qxGLVertexDeclaration: reference counting of the shared layout.
#include "qxGLVertexDeclaration.h"

#include "qxGLVideo.h"

qxGLVertexDeclaration::qxGLVertexDeclaration(qxGLSharedDeclaration* shared) : m_shared(shared)
{
    ++m_shared->references;
}

qxGLVertexDeclaration::~qxGLVertexDeclaration()
{
    // The device may still have this handle bound; it must not read the handle at its next bind or draw.
    if (m_shared->device != nullptr)
        m_shared->device->ForgetDeclarationHandle(this);
    if (--m_shared->references > 0)
        return;
    if (m_shared->device != nullptr)
        m_shared->device->ReleaseDeclaration(m_shared);
    delete m_shared;
}

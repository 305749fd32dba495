// qxGLVertexDeclaration: reference counting of the shared layout.
#include "render/qxGLVertexDeclaration.h"

#include "base/qxUtil.h"
#include "render/qxGLVideo.h"

#include <memory>

qxGLVertexDeclaration::qxGLVertexDeclaration(qxGLSharedDeclaration* shared) : m_shared(shared)
{
    ++m_shared->references;
}

qxGLVertexDeclaration::~qxGLVertexDeclaration()
{
    // The device may still have this handle bound; it must not read the handle at its next bind or draw.
    if (m_shared->device != nullptr)
        m_shared->device->ForgetDeclarationHandle(this);
    const std::unique_ptr<qxGLSharedDeclaration> last = DropReference(m_shared);
    if (last != nullptr && last->device != nullptr)
        last->device->ReleaseDeclaration(last.get());
}

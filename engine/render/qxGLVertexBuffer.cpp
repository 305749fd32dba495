// qxGLVertexBuffer: range-checked locks into the CPU copy; unlocks upload the locked range.
#include "qxGLVertexBuffer.h"

#include "qxGLVideo.h"
#include "qxTextureFormats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

qxGLVertexBuffer::qxGLVertexBuffer(qxGLVideo* device, int32_t stride, int32_t count, int32_t usage, int32_t pool)
    : qxVertexBuffer(stride, count), m_device(device), m_usage(usage), m_pool(pool)
{
    const int64_t bytes = static_cast<int64_t>(std::max(0, stride)) * std::max(0, count);
    if (bytes <= 0 || bytes > (int64_t{1} << 30))
        return;
    m_copy.assign(static_cast<size_t>(bytes), 0);
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), m_copy.data(),
                 (usage & qxUsageDynamic) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

qxGLVertexBuffer::~qxGLVertexBuffer()
{
    if (m_device != nullptr && m_device->MakeCurrent())
    {
        m_device->ForgetVertexBuffer(this);
        glDeleteBuffers(1, &m_buffer);
    }
}

void qxGLVertexBuffer::Abandon()
{
    glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
    m_device = nullptr;
}

void* qxGLVertexBuffer::Lock(qxRange range, uint32_t flags)
{
    // Ranges come from mesh files as well: one that leaves the buffer is refused.
    if (m_buffer == 0 || range.first < 0 || range.count < 0 || range.count > m_count - range.first)
        return nullptr;
    m_locked = range;
    m_lockFlags = flags;
    return m_copy.data() + static_cast<size_t>(range.first) * static_cast<size_t>(m_stride);
}

void* qxGLVertexBuffer::GetElement(int32_t index)
{
    if (m_locked.count < 0 || index < 0 || index >= m_locked.count)
        return nullptr;
    return m_copy.data() + static_cast<size_t>(m_locked.first + index) * static_cast<size_t>(m_stride);
}

void qxGLVertexBuffer::Unlock()
{
    if (m_locked.count < 0)
        return;
    const qxRange range = m_locked;
    m_locked = {0, -1};
    if (m_device == nullptr || (m_lockFlags & qxLockRead) != 0 || range.count == 0 || !m_device->MakeCurrent())
        return;
    const GLintptr offset = static_cast<GLintptr>(range.first) * m_stride;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(range.count) * m_stride;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Discard lets the driver hand out fresh storage; no-overwrite promises the card is not drawing from it.
    GLbitfield access = GL_MAP_WRITE_BIT;
    if ((m_lockFlags & qxLockDiscard) != 0)
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    else if ((m_lockFlags & qxLockNoOverwrite) != 0)
        access |= GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    if ((m_usage & qxUsageDynamic) != 0)
    {
        void* const mapped = glMapBufferRange(GL_ARRAY_BUFFER, offset, bytes, access);
        if (mapped != nullptr)
        {
            std::memcpy(mapped, m_copy.data() + offset, static_cast<size_t>(bytes));
            glUnmapBuffer(GL_ARRAY_BUFFER);
            return;
        }
    }
    glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, m_copy.data() + offset);
}

// qxGLIndexBuffer: range-checked locks, the 16-bit write-back slot, uploads of the locked range.
#include "qxGLIndexBuffer.h"

#include "qxGLVideo.h"
#include "qxTextureFormats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

qxGLIndexBuffer::qxGLIndexBuffer(qxGLVideo* device, int32_t count, bool is16Bit, int32_t usage, int32_t pool)
    : qxIndexBuffer(count), m_device(device), m_16Bit(is16Bit), m_usage(usage), m_pool(pool)
{
    const int64_t bytes = static_cast<int64_t>(std::max(0, count)) * (is16Bit ? 2 : 4);
    if (bytes <= 0 || bytes > (int64_t{1} << 30))
        return;
    m_copy.assign(static_cast<size_t>(bytes), 0);
    glGenBuffers(1, &m_buffer);
    // Bound as an array buffer: the element binding belongs to the vertex array the device draws with.
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), m_copy.data(),
                 (usage & qxUsageDynamic) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

qxGLIndexBuffer::~qxGLIndexBuffer()
{
    if (m_device != nullptr && m_device->MakeCurrent())
    {
        m_device->ForgetIndexBuffer(this);
        glDeleteBuffers(1, &m_buffer);
    }
}

void qxGLIndexBuffer::Abandon()
{
    glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
    m_device = nullptr;
}

void* qxGLIndexBuffer::Lock(qxRange range, uint32_t flags)
{
    if (m_buffer == 0 || range.first < 0 || range.count < 0 || range.count > m_count - range.first)
        return nullptr;
    m_locked = range;
    m_lockFlags = flags;
    m_slotIndex = -1;
    return m_copy.data() + static_cast<size_t>(range.first) * (m_16Bit ? 2 : 4);
}

void qxGLIndexBuffer::WriteBackSlot()
{
    if (m_slotIndex < 0)
        return;
    const uint16_t value = static_cast<uint16_t>(m_slot);
    std::memcpy(m_copy.data() + static_cast<size_t>(m_slotIndex) * 2, &value, 2);
    m_slotIndex = -1;
}

uint32_t* qxGLIndexBuffer::GetElement(int32_t index)
{
    if (m_locked.count < 0 || index < 0 || index >= m_locked.count)
        return nullptr;
    const int32_t absolute = m_locked.first + index;
    if (!m_16Bit)
        return reinterpret_cast<uint32_t*>(m_copy.data() + static_cast<size_t>(absolute) * 4);
    WriteBackSlot();
    m_slotIndex = absolute;
    uint16_t value = 0;
    std::memcpy(&value, m_copy.data() + static_cast<size_t>(absolute) * 2, 2);
    m_slot = (m_lockFlags & qxLockRead) != 0 ? value : 0;
    return &m_slot;
}

void qxGLIndexBuffer::Unlock()
{
    if (m_locked.count < 0)
        return;
    if (m_16Bit)
        WriteBackSlot();
    const qxRange range = m_locked;
    m_locked = {0, -1};
    if (m_device == nullptr || range.count == 0 || !m_device->MakeCurrent())
        return;
    const size_t size = m_16Bit ? 2 : 4;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(range.first * size),
                    static_cast<GLsizeiptr>(range.count * size), m_copy.data() + range.first * size);
}

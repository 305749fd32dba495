// qxGLVertexBuffer: range-checked locks into the CPU copy; unlocks upload the locked range.
#include "render/qxGLVertexBuffer.h"

#include "render/qxGLVideo.h"
#include "render/qxTextureFormats.h"

// Lock remembers one range and its flags, GetElement reads inside that range, and Unlock uses it
// up; a count of -1 means nothing is locked.
qxGLVertexBuffer::qxGLVertexBuffer(qxGLVideo* device, int32_t stride, int32_t count, int32_t usage, int32_t pool)
    : qxVertexBuffer(stride, count), m_device(device), m_usage(usage), m_pool(pool)
{
    m_store.Create(count, stride, (usage & qxUsageDynamic) != 0);
}

qxGLVertexBuffer::~qxGLVertexBuffer()
{
    // After Abandon the device is null and the store already released, so nothing is left to do
    // here.
    if (m_device != nullptr && m_device->MakeCurrent())
    {
        m_device->ForgetVertexBuffer(this);
        m_store.Release();
    }
}

void qxGLVertexBuffer::Abandon()
{
    m_store.Release();
    m_device = nullptr;
}

void* qxGLVertexBuffer::Lock(qxRange range, uint32_t flags)
{
    // Ranges come from mesh files as well: one that leaves the buffer is refused.
    if (!m_store.Holds(range))
        return nullptr;
    m_locked = range;
    m_lockFlags = flags;
    return m_store.Element(range.first);
}

void* qxGLVertexBuffer::GetElement(int32_t index)
{
    // The index counts from the start of the lock: with {10, 4} locked, 3 gives element 13 and 4
    // gives null.
    if (m_locked.count < 0 || index < 0 || index >= m_locked.count)
        return nullptr;
    return m_store.Element(m_locked.first + index);
}

void qxGLVertexBuffer::Unlock()
{
    if (m_locked.count < 0)
        return;
    const qxRange range = m_locked;
    // Cleared even when a read lock skips the upload, so a second Unlock does nothing.
    m_locked = {0, -1};
    if (m_device != nullptr && (m_lockFlags & qxLockRead) == 0 && m_device->MakeCurrent())
        m_store.Upload(range, m_lockFlags);
}

void qxGLVertexBuffer::Recreate()
{
    m_store.Clear();
    // Drops a lock still open across the reset; its Unlock then uploads nothing.
    m_locked = {0, -1};
    m_baseVertex = 0;
}

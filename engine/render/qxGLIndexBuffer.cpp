// qxGLIndexBuffer: range-checked locks, the 16-bit write-back slot, uploads of the locked range.
#include "render/qxGLIndexBuffer.h"

#include "render/qxGLVideo.h"
#include "render/qxTextureFormats.h"

#include <cstring>

// Hands out pointers into the store's CPU copy while a range is locked and uploads that range on
// Unlock. 32-bit indices are written in place, 16-bit ones through a shared slot.
qxGLIndexBuffer::qxGLIndexBuffer(qxGLVideo* device, int32_t count, bool is16Bit, int32_t usage, int32_t pool)
    : qxIndexBuffer(count), m_device(device), m_16Bit(is16Bit), m_usage(usage), m_pool(pool)
{
    m_store.Create(count, is16Bit ? 2 : 4, (usage & qxUsageDynamic) != 0);
}

qxGLIndexBuffer::~qxGLIndexBuffer()
{
    if (m_device != nullptr && m_device->MakeCurrent())
    {
        m_device->ForgetIndexBuffer(this);
        m_store.Release();
    }
}

// Clearing the device makes the destructor skip its GL work.
void qxGLIndexBuffer::Abandon()
{
    m_store.Release();
    m_device = nullptr;
}

void* qxGLIndexBuffer::Lock(qxRange range, uint32_t flags)
{
    if (!m_store.Holds(range))
        return nullptr;
    m_locked = range;
    m_lockFlags = flags;
    m_slotIndex = -1;
    return m_store.Element(range.first);
}

void qxGLIndexBuffer::WriteBackSlot()
{
    if (m_slotIndex < 0)
        return;
    const uint16_t value = static_cast<uint16_t>(m_slot);
    std::memcpy(m_store.Element(m_slotIndex), &value, 2);
    m_slotIndex = -1;
}

// The index counts from the start of the locked range. For 16-bit buffers each call returns the
// same address, so a pointer is good only until the next call.
uint32_t* qxGLIndexBuffer::GetElement(int32_t index)
{
    if (m_locked.count < 0 || index < 0 || index >= m_locked.count)
        return nullptr;
    const int32_t absolute = m_locked.first + index;
    if (!m_16Bit)
        return reinterpret_cast<uint32_t*>(m_store.Element(absolute));
    WriteBackSlot();
    m_slotIndex = absolute;
    uint16_t value = 0;
    std::memcpy(&value, m_store.Element(absolute), 2);
    m_slot = (m_lockFlags & qxLockRead) != 0 ? value : 0;
    return &m_slot;
}

void qxGLIndexBuffer::Unlock()
{
    if (m_locked.count < 0)
        return;
    // Must come before the upload, or the last index written would miss it.
    if (m_16Bit)
        WriteBackSlot();
    const qxRange range = m_locked;
    // A count of -1 means unlocked; 0 is a valid empty lock.
    m_locked = {0, -1};
    if (m_device != nullptr && (m_lockFlags & qxLockRead) == 0 && m_device->MakeCurrent())
        m_store.Upload(range, m_lockFlags);
}

void qxGLIndexBuffer::Recreate()
{
    m_store.Clear();
    m_locked = {0, -1};
    m_slotIndex = -1;
}

// qxGLBufferStore: creation, range checks and uploads of buffer copies.
#include "render/qxGLBufferStore.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

// Keeps the size of a buffer, its CPU copy and its GL name, and makes the last two on demand.
// Create only records the request; locks fill the copy, and Upload or GetDrawName brings GL up to
// date. Once a GL name exists the copy exists too, which Upload relies on. The destructor makes no
// GL call, so the owner calls Release first.
qxGLBufferStore::~qxGLBufferStore() = default;

void qxGLBufferStore::Create(int32_t elements, int32_t size, bool dynamic)
{
    // The product is taken in 64 bits: 65536 elements of 65536 bytes would wrap to 0 in 32.
    const int64_t bytes = static_cast<int64_t>(elements) * size;
    if (elements <= 0 || size <= 0 || bytes > (int64_t{1} << 30))
        return;
    m_elements = elements;
    m_size = size;
    m_dynamic = dynamic;
    m_valid = true;
}

void qxGLBufferStore::MakeCopy()
{
    if (m_valid)
        m_copy.assign(static_cast<size_t>(m_elements) * static_cast<size_t>(m_size), 0);
}

void qxGLBufferStore::MakeBuffer()
{
    if (!m_valid || m_name != 0)
        return;
    if (m_copy.empty())
        MakeCopy();
    glGenBuffers(1, &m_name);
    // Bound as an array buffer even for indices: the element binding belongs to the device's vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_copy.size()), m_copy.data(),
                 m_dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

uint32_t qxGLBufferStore::GetDrawName()
{
    MakeBuffer();
    return m_name;
}

void qxGLBufferStore::Release()
{
    if (m_name != 0)
        glDeleteBuffers(1, &m_name);
    m_name = 0;
    // Makes Holds refuse every range and keeps MakeBuffer from making a new name.
    m_valid = false;
}

bool qxGLBufferStore::Holds(qxRange range) const
{
    // Subtracting avoids the overflow that first + count could cause. With 10 elements, first 8
    // allows a count of up to 2.
    return m_valid && range.first >= 0 && range.count >= 0 && range.count <= m_elements - range.first;
}

void qxGLBufferStore::Upload(qxRange range, uint32_t lockFlags)
{
    if (!Holds(range) || range.count == 0)
        return;
    // A buffer made now takes the whole copy, this range included.
    if (m_name == 0)
    {
        MakeBuffer();
        return;
    }
    const GLintptr offset = static_cast<GLintptr>(range.first) * m_size;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(range.count) * m_size;
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    if (m_dynamic)
    {
        GLbitfield access = GL_MAP_WRITE_BIT;
        if ((lockFlags & qxLockDiscard) != 0)
            access |= GL_MAP_INVALIDATE_BUFFER_BIT;
        else if ((lockFlags & qxLockNoOverwrite) != 0)
            access |= GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
        void* const mapped = glMapBufferRange(GL_ARRAY_BUFFER, offset, bytes, access);
        // When mapping fails, control falls through to glBufferSubData, which sends the same
        // bytes.
        if (mapped != nullptr)
        {
            std::memcpy(mapped, m_copy.data() + offset, static_cast<size_t>(bytes));
            glUnmapBuffer(GL_ARRAY_BUFFER);
            return;
        }
    }
    glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, m_copy.data() + offset);
}

void qxGLBufferStore::Clear()
{
    std::fill(m_copy.begin(), m_copy.end(), 0);
    // Without a GL buffer nothing needs sending: MakeBuffer will later send the zeroed copy.
    if (m_name == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_copy.size()), m_copy.data(),
                 m_dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

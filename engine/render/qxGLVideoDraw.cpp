// qxGLVideo: vertex streams, indices, declarations and the shader bound for the next draws, the vertex layout
// they make, and the draws themselves, one per material fragment, with the debug lines and points.
#include "render/qxGLVideo.h"

#include "render/qxGLIndexBuffer.h"
#include "render/qxGLVertexBuffer.h"
#include "render/qxGLVertexDeclaration.h"
#include "render/qxShader.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>

namespace
{

// Turns the recorded streams, indices, declaration and shader into GL draw calls. The setters
// store what they are given and raise m_layoutDirty when the vertex layout may differ. Draw,
// DrawIndexed and DrawDebug hand DrawFragments a small callable; for each fragment of the shader
// pass it applies the fragment, has PrepareDraw bring GL up to date and then runs the callable.
// ApplyVertexLayout maps declaration elements to fixed attribute locations. Debug draws replace
// the streams, declaration and shader without restoring them, so these must be set again before
// the next ordinary draw.
GLenum PrimitiveMode(int32_t type)
{
    switch (type)
    {
    case qxPointList:
        return GL_POINTS;
    case qxLineList:
        return GL_LINES;
    case qxLineStrip:
        return GL_LINE_STRIP;
    case qxTriangleList:
        return GL_TRIANGLES;
    case qxTriangleStrip:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLE_FAN;
    }
}

} // namespace

// Gives the attribute location for an element's usage and index, or -1 where there is none, which
// makes ApplyVertexLayout skip the element. Usage 5 with index 3, for example, gives 8 + 3 = 11.
int32_t VertexAttributeLocation(int32_t usage, int32_t usageIndex)
{
    switch (usage)
    {
    case 0:
        return usageIndex == 0 ? 0 : -1; // position
    case 1:
        return usageIndex == 0 ? 1 : -1; // blend weights
    case 2:
        return usageIndex == 0 ? 2 : -1; // blend indices
    case 3:
        return usageIndex == 0 ? 3 : -1; // normal
    case 10:
        return usageIndex < 2 ? 4 + usageIndex : -1; // colours 0 and 1
    case 6:
        return usageIndex == 0 ? 6 : -1; // tangent
    case 7:
        return usageIndex == 0 ? 7 : -1; // binormal
    case 5:
        return usageIndex < 8 ? 8 + usageIndex : -1; // texture coordinates 0 to 7
    default:
        return -1;
    }
}

void qxGLVideo::SetStreamSource(int32_t stream, qxVertexBuffer* buffer)
{
    if (stream < 0 || stream >= 16)
        return;
    if (buffer == nullptr)
    {
        // Clearing a stream also drops those above it: with four streams set, clearing stream 1
        // leaves just stream 0. Clearing one past the end changes nothing and keeps the layout.
        if (static_cast<size_t>(stream) < m_streams.size())
        {
            m_streams.resize(static_cast<size_t>(stream));
            m_layoutDirty = true;
        }
        return;
    }
    if (static_cast<size_t>(stream) >= m_streams.size())
        m_streams.resize(static_cast<size_t>(stream) + 1, nullptr);
    auto* const own = dynamic_cast<qxGLVertexBuffer*>(buffer);
    if (m_streams[static_cast<size_t>(stream)] != own)
    {
        m_streams[static_cast<size_t>(stream)] = own;
        m_layoutDirty = true;
    }
}

void qxGLVideo::SetIndices(qxIndexBuffer* buffer)
{
    m_indices = dynamic_cast<qxGLIndexBuffer*>(buffer);
}

void qxGLVideo::SetVertexDeclaration(qxVertexDeclaration* declaration)
{
    auto* const own = dynamic_cast<qxGLVertexDeclaration*>(declaration);
    // Handles created from equal element lists share one declaration, so swapping such handles
    // leaves the layout valid.
    if (own != m_declaration &&
        (own == nullptr || m_declaration == nullptr || own->GetShared() != m_declaration->GetShared()))
        m_layoutDirty = true;
    // The new handle is stored even when the layout is kept, because ForgetDeclarationHandle
    // compares handles, not shared declarations.
    m_declaration = own;
}

void qxGLVideo::SetShader(qxShader* shader, int32_t pass, uint32_t style)
{
    m_shader = shader;
    m_pass = pass;
    // -2 goes with a null shader, and DrawFragments returns on that before it uses the index.
    m_styleIndex = shader != nullptr ? shader->FindStyleIndexById(style) : -2;
}

// Does nothing unless the layout is dirty. The base vertex is left out of the attribute pointers
// because the draw calls add it, so a different base needs no new layout.
void qxGLVideo::ApplyVertexLayout(int32_t)
{
    if (!m_layoutDirty)
        return;
    m_layoutDirty = false;
    struct AttributeFormat
    {
        GLint size;
        GLenum type;
        GLboolean normalized;
    };
    // Indexed by element type, 0 to 16, the same range CreateVertexDeclaration accepts. GL_BGRA as
    // a size makes GL swap blue and red on reading, and GL accepts it only with normalization on.
    static constexpr std::array<AttributeFormat, 17> kTypes{{
        {1, GL_FLOAT, GL_FALSE},
        {2, GL_FLOAT, GL_FALSE},
        {3, GL_FLOAT, GL_FALSE},
        {4, GL_FLOAT, GL_FALSE},
        {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},
        {4, GL_UNSIGNED_BYTE, GL_FALSE},
        {2, GL_SHORT, GL_FALSE},
        {4, GL_SHORT, GL_FALSE},
        {4, GL_UNSIGNED_BYTE, GL_TRUE},
        {2, GL_SHORT, GL_TRUE},
        {4, GL_SHORT, GL_TRUE},
        {2, GL_UNSIGNED_SHORT, GL_TRUE},
        {4, GL_UNSIGNED_SHORT, GL_TRUE},
        {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE},
        {4, GL_INT_2_10_10_10_REV, GL_TRUE},
        {2, GL_HALF_FLOAT, GL_FALSE},
        {4, GL_HALF_FLOAT, GL_FALSE},
    }};
    uint32_t enabled = 0;
    // Arrays left on from the previous layout (any, when it is not known) and fed by nothing now go off.
    const uint32_t previous = m_attributesKnown ? m_enabledAttributes : 0xFFFFu;
    // Runs on both ways out so that the recorded mask matches GL. With 1011 enabled before and
    // 0011 now, in binary, location 3 is turned off.
    const auto disableRest = [&] {
        for (GLuint location = 0; location < 16; ++location)
        {
            if ((previous & ~enabled & (1u << location)) != 0)
                glDisableVertexAttribArray(location);
        }
        m_enabledAttributes = enabled;
        m_attributesKnown = true;
    };
    if (m_declaration == nullptr)
    {
        disableRest();
        return;
    }
    for (const qxVertexElement& element : m_declaration->GetElements())
    {
        const int32_t location = VertexAttributeLocation(element.usage, element.usageIndex);
        if (location < 0 || element.type >= kTypes.size())
            continue;
        GLuint buffer = 0;
        GLsizei stride = 0;
        // Debug vertices are tightly packed in one buffer, so each element reads from it whatever
        // its stream; 16 is the size of DrawDebug's Vertex.
        if (m_debugDraw)
        {
            buffer = m_debugBuffer;
            stride = 16;
        }
        else if (element.stream < m_streams.size() && m_streams[element.stream] != nullptr)
        {
            buffer = m_streams[element.stream]->GetDrawName();
            stride = m_streams[element.stream]->GetStride();
        }
        // With no buffer the location stays out of the mask, so disableRest turns off an array
        // left on there.
        if (buffer == 0)
            continue;
        const AttributeFormat& format = kTypes[element.type];
        // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the time of the
        // call, so this bind has to come first.
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        if (!m_attributesKnown || (m_enabledAttributes & (1u << location)) == 0)
            glEnableVertexAttribArray(static_cast<GLuint>(location));
        enabled |= 1u << location;
        glVertexAttribPointer(static_cast<GLuint>(location), format.size, format.type, format.normalized, stride,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(element.offset)));
    }
    disableRest();
}

// Sends the recorded state to GL. False, for a device not created or a program it does not know,
// tells DrawFragments to skip the draw.
bool qxGLVideo::PrepareDraw(int32_t baseVertex)
{
    const auto program = m_programs.find(m_program);
    if (!m_created || program == m_programs.end())
        return false;
    BindTargets();
    ApplyStates();
    // Takes the lowest dirty sampler first: binary 10100 gives 2, then 4. The loop ends only if
    // ApplySamplers clears the bit it was given.
    while (m_samplerDirty != 0)
        ApplySamplers(std::countr_zero(m_samplerDirty));
    ApplyProgram(program->second);
    ApplyVertexLayout(baseVertex);
    return true;
}

template <typename DrawCall> void qxGLVideo::DrawFragments(int32_t baseVertex, bool counted, const DrawCall& draw)
{
    qxShader* const shader = m_debugDraw ? m_lineShader.get() : m_shader;
    if (shader == nullptr)
        return;
    const int32_t style = m_debugDraw ? 0 : m_styleIndex;
    const int32_t pass = m_debugDraw ? 0 : m_pass;
    shader->BeginPass(pass, style);
    const int32_t fragments = shader->GetFragmentCount(pass, style);
    for (int32_t k = 0; k < fragments; ++k)
    {
        // One Draw over a pass of three fragments counts as three draw calls; debug draws pass
        // false and stay out of the statistics.
        if (counted)
            ++m_stats.drawCalls;
        // Has to precede PrepareDraw, which sends whatever program, states and constants are
        // recorded by then.
        shader->ApplyFragment(pass, k, style);
        if (PrepareDraw(baseVertex))
            draw();
    }
}

void qxGLVideo::Draw(qxRange vertices, int32_t primitiveType)
{
    const int32_t primitives = PrimitiveCount(primitiveType, vertices.count);
    if (primitives <= 0 || vertices.first < 0)
        return;
    m_stats.vertices += vertices.count;
    m_stats.primitives += primitives;
    // GL applies one starting vertex to each enabled array, so stream 0's base serves the other
    // streams as well.
    const int32_t base = !m_streams.empty() && m_streams[0] != nullptr ? m_streams[0]->GetBaseVertex() : 0;
    DrawFragments(base, true,
                  [&] { glDrawArrays(PrimitiveMode(primitiveType), base + vertices.first, vertices.count); });
}

void qxGLVideo::DrawIndexed(qxRange indices, qxRange vertices, int32_t primitiveType)
{
    const int32_t primitives = PrimitiveCount(primitiveType, indices.count);
    if (primitives <= 0)
        return;
    m_stats.vertices += vertices.count;
    m_stats.primitives += primitives;
    if (m_indices == nullptr)
        return;
    // With a base index of 100 and a first index of 30, start is 130; in a buffer of 300 at most
    // 170 indices may follow. Comparing with the difference avoids overflow in start + count.
    const int32_t start = m_indices->GetBaseIndex() + indices.first;
    // Indices beyond the buffer would make GL read past it.
    if (start < 0 || indices.count > m_indices->GetCount() - start)
        return;
    const int32_t base = !m_streams.empty() && m_streams[0] != nullptr ? m_streams[0]->GetBaseVertex() : 0;
    const size_t size = m_indices->Is16Bit() ? 2 : 4;
    DrawFragments(base, true, [&] {
        // The element binding belongs to the device's own vertex array, which nothing else binds into.
        const uint32_t elements = m_indices->GetDrawName();
        if (m_boundElements != elements)
        {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
            m_boundElements = elements;
        }
        // The offset is in bytes: start 130 with 16-bit indices gives 260. GL adds the base to
        // each index, so index 5 with base 1000 reads vertex 1005.
        glDrawElementsBaseVertex(PrimitiveMode(primitiveType), indices.count,
                                 m_indices->Is16Bit() ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                 reinterpret_cast<const void*>(static_cast<size_t>(start) * size), base);
    });
}

// Draws up to three vertices of one colour at once; count must not exceed the size of the local
// array.
void qxGLVideo::DrawDebug(int32_t primitiveType, const qxVector3* positions, int32_t count, const qxColor& color)
{
    if (m_lineShader == nullptr || !MakeCurrent())
        return;
    // Clearing stream 0 empties the whole stream list, so no ordinary buffer takes part.
    SetStreamSource(0, nullptr);
    SetVertexDeclaration(m_lineDeclaration.get());
    SetShader(m_lineShader.get(), 0, 0);
    struct Vertex
    {
        float x, y, z;
        uint32_t colour;
    };
    static_assert(sizeof(Vertex) == 16);
    std::array<Vertex, 3> vertices{};
    for (int32_t i = 0; i < count; ++i)
        vertices[static_cast<size_t>(i)] = {positions[i].x, positions[i].y, positions[i].z, PackColor(color)};
    glBindBuffer(GL_ARRAY_BUFFER, m_debugBuffer);
    // Respecifying the whole store lets the driver supply fresh memory instead of waiting for an
    // earlier draw that still reads the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex)) * count, vertices.data(), GL_STREAM_DRAW);
    m_debugDraw = true;
    m_layoutDirty = true;
    DrawFragments(0, false, [&] { glDrawArrays(PrimitiveMode(primitiveType), 0, count); });
    m_debugDraw = false;
    // The attribute pointers still refer to the debug buffer, so the next ordinary draw must set
    // them anew.
    m_layoutDirty = true;
}

void qxGLVideo::DrawPoint(const qxVector3& position, const qxColor& color)
{
    DrawDebug(qxPointList, &position, 1, color);
}

void qxGLVideo::DrawLine(const qxVector3& a, const qxVector3& b, const qxColor& color)
{
    const std::array<qxVector3, 2> points{a, b};
    DrawDebug(qxLineList, points.data(), 2, color);
}

void qxGLVideo::DrawTriangle(const qxVector3& a, const qxVector3& b, const qxVector3& c, const qxColor& color)
{
    const std::array<qxVector3, 3> points{a, b, c};
    DrawDebug(qxTriangleList, points.data(), 3, color);
}

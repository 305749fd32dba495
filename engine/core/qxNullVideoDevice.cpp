// qxNullVideoDevice: resources in memory, calls recorded, a frame buffer in memory.
#include "core/qxNullVideoDevice.h"

#include "base/qxUtil.h"
#include "core/qxDepthStencil.h"
#include "core/qxIndexBuffer.h"
#include "core/qxOcclusionQuery.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// Plays the part of a graphics card in plain memory: textures and buffers are arrays, bindings are
// stored pointers, and many calls leave a line of text through Record. Draws are counted and
// recorded but paint nothing; Clear fills m_backBuffer while no render target is bound. Present
// copies that buffer to m_frontBuffer, the one ReadFrontBuffer reads, so a clear shows there only
// after Present. Occlusion queries sit in m_queries from acquire on, and both Present and
// PollOcclusionQueries answer them from m_visibleSamples.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

// Bytes per texel in memory; the formats files never carry get a generous 16.
int32_t BytesPerTexel(int32_t format)
{
    switch (format)
    {
    case qxFormatR8G8B8:
        return 3;
    case qxFormatA8:
        return 1;
    case qxFormatA8R8G8B8:
    case qxFormatX8R8G8B8:
    case qxFormatD32:
    case qxFormatD24S8:
    case qxFormatR32F:
        return 4;
    case qxFormatD16:
        return 2;
    default:
        return 16;
    }
}

// The texture data shared by a handle and its clones.
struct NullTextureResource
{
    qxTextureDesc desc;
    // levels and pitches run in parallel, one entry per mip level; the rows of a level lie
    // pitches[level] bytes apart.
    std::vector<std::vector<uint8_t>> levels;
    std::vector<int32_t> pitches;
};

// A handle onto a shared NullTextureResource. Name, address modes and filters belong to the
// handle, but the texels are shared, so an upload through one clone shows in the others. The bytes
// are freed with the last handle.
class qxNullTexture : public qxTexture
{
  public:
    qxNullTexture(qxVideoDevice* device, int32_t kind, std::shared_ptr<NullTextureResource> resource)
        : qxTexture(kind), m_device(device), m_resource(std::move(resource))
    {
    }
    // Calls into the device, so the device has to outlive its textures, clones and cube faces
    // included.
    ~qxNullTexture() override { m_device->ForgetTexture(this); }

    float GetWidth() const override { return static_cast<float>(m_resource->desc.surfaceWidth); }
    float GetHeight() const override { return static_cast<float>(m_resource->desc.surfaceHeight); }
    int32_t GetImageWidth() const override { return m_resource->desc.imageWidth; }
    int32_t GetImageHeight() const override { return m_resource->desc.imageHeight; }
    int32_t GetLevelCount() const override { return static_cast<int32_t>(m_resource->levels.size()); }
    void SetAddressU(int32_t mode) override { m_addressU = mode; }
    void SetAddressV(int32_t mode) override { m_addressV = mode; }
    void SetAddressW(int32_t mode) override { m_addressW = mode; }
    void SetMipmapping(bool on) override { m_mipFilter = on ? qxFilterLinear : qxFilterNone; }
    // 1.5 is the neutral value: it stores a bias of 0, while 2.0 stores 0.5.
    void SetLodBias(float value) override { m_mipLodBias = value - 1.5f; }
    void SetFiltering(bool linear) override { m_minFilter = m_magFilter = linear ? qxFilterLinear : qxFilterPoint; }
    int32_t GetFormat() const override { return m_resource->desc.format; }

    qxLockedRect Lock(const qxIntRect* rect, int32_t level) override
    {
        if (!HasLevel(level))
            return {};
        const int32_t pitch = m_resource->pitches[static_cast<size_t>(level)];
        uint8_t* bits = m_resource->levels[static_cast<size_t>(level)].data();
        // The rectangle is not checked, so the caller keeps it inside the level. With 4-byte
        // texels and a pitch of 256, left 3 and top 2 give an offset of 2 * 256 + 3 * 4 = 524
        // bytes.
        if (rect != nullptr)
            bits += rect->top * pitch + rect->left * BytesPerTexel(GetFormat());
        return {bits, pitch};
    }

    // Rows are copied as bytes; a format other than the texture's is copied as it stands, which is what a
    // test of the caller's pitch and row order needs.
    void Upload(const qxIntRect& sourceRect, int32_t level, const qxLockedRect& source, int32_t) override
    {
        // sourceRect supplies only the number of rows: reading starts at source.bits, and writing
        // starts at the first row of the level.
        if (!HasLevel(level) || source.bits == nullptr)
            return;
        std::vector<uint8_t>& target = m_resource->levels[static_cast<size_t>(level)];
        const int32_t pitch = m_resource->pitches[static_cast<size_t>(level)];
        const int32_t rows = std::max(0, sourceRect.bottom - sourceRect.top);
        // The shorter of the two pitches keeps both sides within a row. A source pitch may be
        // negative for rows stored bottom up, with bits at the top row: a target pitch of 256 and
        // a source pitch of -192 copy 192 bytes a row and leave the other 64 as they were.
        const int32_t bytes = std::min(pitch, std::abs(source.pitch));
        // Stops at the last whole row the level holds: 1024 bytes at a pitch of 256 take 4 rows
        // even when the rectangle has 10.
        for (int32_t row = 0; row < rows && (row + 1) * pitch <= static_cast<int32_t>(target.size()); ++row)
        {
            std::memcpy(target.data() + row * pitch, static_cast<const uint8_t*>(source.bits) + row * source.pitch,
                        static_cast<size_t>(bytes));
        }
    }

    qxTexture* Clone() override
    {
        // Only the resource, kind and name go to the clone; address modes, filters and LOD bias
        // set on this handle do not.
        auto* const clone = new qxNullTexture(m_device, m_kind, m_resource);
        clone->SetName(m_name);
        return clone;
    }

    // Made on first use, named after the cube ("<name> face <i>") so the recorded target calls tell faces apart.
    qxTexture* GetCubeFace(int32_t face) override
    {
        if (m_kind != qxTextureCube || face < 0 || face >= static_cast<int32_t>(m_faces.size()))
            return nullptr;
        std::unique_ptr<qxNullTexture>& slot = m_faces[static_cast<size_t>(face)];
        if (slot == nullptr)
        {
            // The face shares the cube's resource and belongs to this handle, so the returned
            // pointer is valid only as long as the handle is. Its name is fixed here: renaming the
            // cube later does not reach faces already made.
            slot = std::make_unique<qxNullTexture>(m_device, qxTextureCubeFace, m_resource);
            slot->SetName(m_name + qxString((" face " + std::to_string(face)).c_str()));
        }
        return slot.get();
    }

    const std::vector<uint8_t>* Texels(int32_t level) const
    {
        return HasLevel(level) ? &m_resource->levels[static_cast<size_t>(level)] : nullptr;
    }

  private:
    bool HasLevel(int32_t level) const { return level >= 0 && level < GetLevelCount(); }

    qxVideoDevice* m_device;
    std::shared_ptr<NullTextureResource> m_resource;
    std::array<std::unique_ptr<qxNullTexture>, 6> m_faces;
};

// Vertices as one zero-filled array of stride * count bytes. Lock remembers the first vertex of
// its range and GetElement counts from there: after a lock from vertex 10, GetElement(2) is vertex
// 12.
class qxNullVertexBuffer : public qxVertexBuffer
{
  public:
    qxNullVertexBuffer(int32_t stride, int32_t count)
        : qxVertexBuffer(stride, count), m_bytes(static_cast<size_t>(std::max(0, stride * count)))
    {
    }
    bool IsValid() const override { return true; }
    void* Lock(qxRange range, uint32_t) override
    {
        // The range must lie wholly inside the buffer. An empty range at the very end passes and
        // yields a pointer that must not be read or written.
        if (range.first < 0 || range.count < 0 || range.first + range.count > m_count)
            return nullptr;
        m_lockFirst = range.first;
        return m_bytes.data() + static_cast<size_t>(range.first * m_stride);
    }
    void* GetElement(int32_t index) override
    {
        // Checked against the whole buffer, not the locked range, so an index may go past the
        // locked count or be negative.
        const int32_t vertex = m_lockFirst + index;
        return vertex >= 0 && vertex < m_count ? m_bytes.data() + static_cast<size_t>(vertex * m_stride) : nullptr;
    }
    // The bytes are already in place. m_lockFirst stays, so GetElement still counts from the last
    // lock.
    void Unlock() override {}

  private:
    std::vector<uint8_t> m_bytes;
    int32_t m_lockFirst = 0;
};

// Keeps each index in 32 bits whatever width was asked for, so callers write uint32_t either way.
// A 16-bit buffer cuts them at Unlock, where 65537 becomes 1.
class qxNullIndexBuffer : public qxIndexBuffer
{
  public:
    qxNullIndexBuffer(int32_t count, bool is16Bit)
        : qxIndexBuffer(count), m_indices(static_cast<size_t>(std::max(0, count))), m_16Bit(is16Bit)
    {
    }
    bool IsValid() const override { return true; }
    void* Lock(qxRange range, uint32_t) override
    {
        if (range.first < 0 || range.count < 0 || range.first + range.count > m_count)
            return nullptr;
        m_lockFirst = range.first;
        // Writes through the returned pointer cannot be seen, so the whole locked range counts as
        // touched.
        m_touchedBegin = range.first;
        m_touchedEnd = range.first + range.count;
        return m_indices.data() + range.first;
    }
    uint32_t* GetElement(int32_t index) override
    {
        const int32_t slot = m_lockFirst + index;
        if (slot < 0 || slot >= m_count)
            return nullptr;
        // GetElement can reach past the locked range, so the touched range grows to cover the
        // slot: after a lock of slots 4 to 6, GetElement(5) reaches slot 9 and makes it [4, 10).
        m_touchedBegin = std::min(m_touchedBegin, slot);
        m_touchedEnd = std::max(m_touchedEnd, slot + 1);
        return &m_indices[static_cast<size_t>(slot)];
    }
    void Unlock() override
    {
        // 16-bit indices keep their low half. Only what was locked or reached through GetElement can hold more.
        if (m_16Bit)
            std::for_each(m_indices.begin() + m_touchedBegin, m_indices.begin() + m_touchedEnd,
                          [](uint32_t& index) { index &= 0xFFFF; });
        // With nothing touched, the next Unlock has nothing to cut. A GetElement without a new
        // Lock widens the range from 0, which does no harm because cutting an index twice changes
        // nothing.
        m_touchedBegin = m_touchedEnd = 0;
    }
    bool Is16Bit() const override { return m_16Bit; }

  private:
    std::vector<uint32_t> m_indices;
    int32_t m_lockFirst = 0;
    // The slots written since the lock: [begin, end).
    int32_t m_touchedBegin = 0;
    int32_t m_touchedEnd = 0;
    bool m_16Bit;
};

class qxNullVertexDeclaration : public qxVertexDeclaration
{
  public:
    explicit qxNullVertexDeclaration(std::vector<qxVertexElement> elements) : m_elements(std::move(elements)) {}
    const std::vector<qxVertexElement>& GetElements() const override { return m_elements; }

  private:
    std::vector<qxVertexElement> m_elements;
};

// %g drops trailing zeros, so (1, 0.5, 0) is recorded as "1 0.5 0"; tests that compare calls
// depend on this form.
std::string Vector(const qxVector3& v)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%g %g %g", v.x, v.y, v.z);
    return text;
}

} // namespace

qxNullVideoDevice::qxNullVideoDevice(int32_t width, int32_t height)
{
    ResizeBackBuffer({width, height});
}

qxNullVideoDevice::~qxNullVideoDevice()
{
    // Their owners may release them later: they find no device to call back into.
    for (qxOcclusionQuery* query : m_queries)
    {
        // 0 means no hardware query: numbers start at 1, and EndOcclusionQuery passes over a query
        // that has 0.
        query->hardwareQuery = 0;
        query->device = nullptr;
    }
}

// The journal line gets a "video " prefix to tell it from lines of other devices, and the journal
// is not trimmed here as m_calls is.
void qxNullVideoDevice::Record(const std::string& call)
{
    AppendKeepingNewest(m_calls, call, kKeptCalls);
    if (m_journal != nullptr)
        m_journal->push_back("video " + call);
}

void qxNullVideoDevice::ResizeBackBuffer(qxIntPoint size)
{
    // Negative sides become 0, because the product below is taken as size_t and a negative side
    // would turn into a huge allocation.
    m_backBufferSize = {std::max(0, size.x), std::max(0, size.y)};
    StoreViewport(m_backBufferSize.x == 0 ? qxRect()
                                          : qxIntRect(0, 0, m_backBufferSize.x, m_backBufferSize.y).ToRect());
    m_backBuffer.assign(static_cast<size_t>(m_backBufferSize.x) * static_cast<size_t>(m_backBufferSize.y), 0);
    // Both buffers must have the same size, since ReadFrontBuffer indexes the front one by
    // m_backBufferSize. Any earlier picture is lost.
    m_frontBuffer = m_backBuffer;
}

// A size with a zero or negative side keeps the current back buffer and its pixels and only sets
// the viewport back to the whole of it; the recorded size is still the one asked for. The slots
// are filled after the resize, so the surfaces get the final size. What a slot held before is
// overwritten, not deleted.
bool qxNullVideoDevice::Init(qxWindow*, qxIntPoint size, std::vector<qxTexture*>& backBuffers)
{
    Record("Init " + std::to_string(size.x) + " " + std::to_string(size.y));
    if (size.x > 0 && size.y > 0)
        ResizeBackBuffer(size);
    else
        StoreViewport(qxIntRect(0, 0, m_backBufferSize.x, m_backBufferSize.y).ToRect());
    for (qxTexture*& slot : backBuffers)
    {
        qxTextureDesc desc;
        desc.kind = qxTextureSurface;
        desc.imageWidth = desc.surfaceWidth = m_backBufferSize.x;
        desc.imageHeight = desc.surfaceHeight = m_backBufferSize.y;
        slot = CreateRenderSurface(desc);
    }
    return true;
}

void qxNullVideoDevice::AddResetListener(qxResetListener* listener)
{
    m_listeners.push_back(listener);
}

// Takes out one entry: a listener added twice stays listed once, and an unknown one is ignored.
void qxNullVideoDevice::RemoveResetListener(qxResetListener* listener)
{
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

void qxNullVideoDevice::SetGamma(float brightness, float contrast)
{
    m_brightness = brightness;
    m_contrast = contrast;
}

// Returns null, and records nothing, for a kind other than the four named here; cube faces come
// from GetCubeFace instead. Each kind gets a single chain of levels, so the six faces of a cube
// share one set of texels.
qxTexture* qxNullVideoDevice::CreateTexture(const qxTextureDesc& desc)
{
    if (desc.kind != qxTexture2D && desc.kind != qxTextureCube && desc.kind != qxTextureVolume &&
        desc.kind != qxTextureSurface)
        return nullptr;
    auto resource = std::make_shared<NullTextureResource>();
    resource->desc = desc;
    int32_t width = std::max(1, desc.surfaceWidth);
    int32_t height = std::max(1, desc.surfaceHeight);
    const int32_t texel = BytesPerTexel(desc.format);
    // Each level halves both sides, but never below 1: 8 x 2 with 4 levels and 4-byte texels gives
    // 8 x 2, 4 x 1, 2 x 1 and 1 x 1, with pitches 32, 16, 8 and 4. A level count of 0 still makes
    // one.
    for (int32_t level = 0; level < std::max(1, desc.levels); ++level)
    {
        resource->pitches.push_back(width * texel);
        resource->levels.emplace_back(static_cast<size_t>(width) * static_cast<size_t>(height * texel), 0);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    // The image size is recorded, while the storage above follows the surface size. Render
    // surfaces pass through here too and are recorded under the same name.
    Record("CreateTexture " + std::to_string(desc.imageWidth) + " " + std::to_string(desc.imageHeight));
    return new qxNullTexture(this, desc.kind, std::move(resource));
}

qxTexture* qxNullVideoDevice::CreateRenderSurface(const qxTextureDesc& desc)
{
    // Works on a copy so that the caller's description stays as it was. Surface size equals image
    // size, so rows have no padding.
    qxTextureDesc surface = desc;
    surface.kind = qxTextureSurface;
    surface.surfaceWidth = desc.imageWidth;
    surface.surfaceHeight = desc.imageHeight;
    surface.levels = 1;
    return CreateTexture(surface);
}

qxShader* qxNullVideoDevice::LoadShader(const qxString& name)
{
    // Shader instances come from material files and the shader system; without them nothing is drawn
    // differently, so every draw here is made with no shader.
    Record("LoadShader " + NarrowString(name));
    return nullptr;
}

qxVertexBuffer* qxNullVideoDevice::CreateVertexBuffer(int32_t stride, int32_t count, bool, bool)
{
    return new qxNullVertexBuffer(stride, count);
}

qxIndexBuffer* qxNullVideoDevice::CreateIndexBuffer(int32_t indexCount, int32_t vertexCount, bool, bool)
{
    // 65536 vertices have 65535 as their highest index, which still fits in 16 bits; one vertex
    // more needs 32-bit indices.
    return new qxNullIndexBuffer(indexCount, vertexCount <= 65536);
}

qxVertexDeclaration* qxNullVideoDevice::CreateVertexDeclaration(const std::vector<qxVertexElement>& elements)
{
    return new qxNullVertexDeclaration(elements);
}

qxDepthStencil* qxNullVideoDevice::CreateDepthStencil(qxIntPoint size, int32_t format, bool discard, qxTexture*)
{
    return new qxDepthStencil(size.x, size.y, format, discard);
}

void qxNullVideoDevice::SetRenderTarget(qxTexture* target)
{
    // Replaces the top entry only; entries below it keep their targets.
    m_renderTargets.back() = target;
    // Binding a target resets the viewport to all of it, so a smaller viewport has to be set after
    // the target, not before.
    if (target == nullptr)
        StoreViewport(qxIntRect(0, 0, m_backBufferSize.x, m_backBufferSize.y).ToRect());
    else
        StoreViewport({0.0f, 0.0f, target->GetWidth(), target->GetHeight()});
    Record(std::string("SetRenderTarget ") + (target == nullptr ? "back buffer" : NarrowString(target->GetName())));
}

qxTexture* qxNullVideoDevice::GetRenderTarget()
{
    return m_renderTargets.back();
}

void qxNullVideoDevice::SetDepthStencil(qxDepthStencil* surface)
{
    // Replaces the top entry as SetRenderTarget does, but leaves the viewport alone and records
    // nothing.
    m_depthStencils.back() = surface;
}

qxDepthStencil* qxNullVideoDevice::GetDepthStencil()
{
    return m_depthStencils.back();
}

// Only the rectangle is kept; the depth range and the shader parameters have no effect here.
void qxNullVideoDevice::SetViewport(qxShaderParams*, const qxRect& rect, float, float)
{
    StoreViewport(rect);
}

void qxNullVideoDevice::SetStreamSource(int32_t stream, qxVertexBuffer* buffer)
{
    if (stream < 0)
        return;
    if (buffer == nullptr)
    {
        // Null unbinds this stream and those above it: with streams 0 to 3 bound, null for stream
        // 1 leaves only stream 0.
        if (static_cast<size_t>(stream) < m_streams.size())
            m_streams.resize(static_cast<size_t>(stream));
        return;
    }
    // Skipped streams are filled with null: binding stream 2 first gives null, null, buffer.
    if (static_cast<size_t>(stream) >= m_streams.size())
        m_streams.resize(static_cast<size_t>(stream) + 1, nullptr);
    m_streams[static_cast<size_t>(stream)] = buffer;
}

qxVertexBuffer* qxNullVideoDevice::GetStreamSource(int32_t stream) const
{
    return stream >= 0 && static_cast<size_t>(stream) < m_streams.size() ? m_streams[static_cast<size_t>(stream)]
                                                                         : nullptr;
}

void qxNullVideoDevice::SetIndices(qxIndexBuffer* buffer)
{
    m_indices = buffer;
}

void qxNullVideoDevice::SetVertexDeclaration(qxVertexDeclaration* declaration)
{
    m_declaration = declaration;
}

void qxNullVideoDevice::SetShader(qxShader* shader, int32_t, uint32_t)
{
    m_shader = shader;
}

void qxNullVideoDevice::SetDetailLevel(int32_t level)
{
    // Stored before the handler runs, so a handler that asks GetDetailLevel sees the new level.
    // The handler also runs when the level has not changed.
    m_detailLevel = level;
    if (m_detailLevelHandler)
        m_detailLevelHandler(level);
}

void qxNullVideoDevice::SetMaxMipLevel(int32_t level)
{
    m_maxMipLevel = level;
}

void qxNullVideoDevice::BeginScene()
{
    // Statistics cover one scene and stay readable after EndScene until the next BeginScene. The
    // wireframe flag is taken from m_caps here, so a change during a scene counts from the next
    // one.
    m_stats = {};
    m_wireframe = (m_caps & qxCapsWireframe) != 0;
    m_inScene = true;
    Record("BeginScene");
}

void qxNullVideoDevice::Clear(uint32_t flags, const qxColor& color, float z, int32_t stencil)
{
    const uint32_t packed = PackColor(color);
    // The fill needs the target flag and the back buffer bound. With a texture bound, the call is
    // recorded but the texels stay as they are. The viewport does not limit the fill.
    if ((flags & qxClearTarget) != 0 && GetRenderTarget() == nullptr)
        std::fill(m_backBuffer.begin(), m_backBuffer.end(), packed);
    char text[96];
    std::snprintf(text, sizeof(text), "Clear %u %s %g %d", flags, Hex(packed).c_str(), z, stencil);
    Record(text);
}

void qxNullVideoDevice::EndScene()
{
    m_inScene = false;
    Record("EndScene");
}

void qxNullVideoDevice::Present()
{
    // A copy, not a swap: the back buffer keeps its pixels for the next frame.
    m_frontBuffer = m_backBuffer;
    Record("Present");
    AnswerQueries();
}

bool qxNullVideoDevice::ReadFrontBuffer(std::vector<uint32_t>& pixels)
{
    Record("ReadFrontBuffer");
    // A failed read leaves the caller's pixels untouched.
    if (m_readBackFails)
        return false;
    // The window's client area from its top-left corner, as large as the viewport, from its top row down.
    const int32_t width = m_viewportWidth;
    const int32_t height = m_viewportHeight;
    // Pixels start at 0, and the part of the viewport beyond the back buffer stays so: a viewport
    // 1000 wide over 800 columns leaves columns 800 to 999 at 0.
    pixels.assign(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)), 0);
    const int32_t left = 0;
    const int32_t top = 0;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const int32_t sx = left + x;
            const int32_t sy = top + y;
            if (sx >= 0 && sy >= 0 && sx < m_backBufferSize.x && sy < m_backBufferSize.y)
                pixels[static_cast<size_t>(y * width + x)] =
                    m_frontBuffer[static_cast<size_t>(sy * m_backBufferSize.x + sx)];
        }
    }
    return true;
}

bool qxNullVideoDevice::ReadRenderTarget(qxTexture* target, std::vector<uint32_t>& pixels)
{
    // GetTexels gives null for a null target or another device's texture, so target can be used
    // freely after the check.
    const std::vector<uint8_t>* const texels = GetTexels(target, 0);
    if (texels == nullptr || m_readBackFails)
        return false;
    const int32_t width = target->GetImageWidth();
    const int32_t height = target->GetImageHeight();
    // Rows are as long as the surface, which may be wider than the image: an image 100 wide on a
    // surface 128 wide has a pitch of 512, of which 400 bytes are copied.
    const int32_t pitch = TruncateToInt(target->GetWidth()) * 4;
    // The copy assumes 4-byte colour texels. The check comes before pixels is resized, so a
    // refusal leaves it unchanged.
    if (target->GetFormat() != qxFormatA8R8G8B8 && target->GetFormat() != qxFormatX8R8G8B8)
        return false;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y * width)], texels->data() + y * pitch,
                    static_cast<size_t>(width) * 4);
    return true;
}

void qxNullVideoDevice::AcquireOcclusionQuery(qxOcclusionQuery* query)
{
    Record("AcquireOcclusionQuery");
    if (query == nullptr)
        return;
    // The query and the device now point at each other, so the query must be released before it is
    // freed; the device's destructor writes to those still listed.
    query->device = this;
    // A number from m_idleQueries is preferred, so m_nextQuery grows only when none is idle and
    // GetCreatedQueryCount shows how well numbers are reused.
    if (!TakeIdleQuery(*query, m_idleQueries))
        query->hardwareQuery = m_nextQuery++;
    m_queries.push_back(query);
}

void qxNullVideoDevice::ReleaseOcclusionQuery(qxOcclusionQuery* query)
{
    Record("ReleaseOcclusionQuery");
    if (query != nullptr)
        ReleaseListedQuery(*query, m_queries, m_idleQueries);
}

void qxNullVideoDevice::BeginOcclusionQuery(qxOcclusionQuery*)
{
    Record("BeginOcclusionQuery");
}

void qxNullVideoDevice::EndOcclusionQuery(qxOcclusionQuery* query)
{
    Record("EndOcclusionQuery");
    // Marks the query as ended. One without a hardware number, such as a query left over from a
    // destroyed device, is passed over.
    if (query != nullptr && query->hardwareQuery != 0)
        query->issued = true;
}

void qxNullVideoDevice::PollOcclusionQueries(bool flush)
{
    // flush changes only the recorded text, as no answer has to be waited for.
    Record(flush ? "PollOcclusionQueries 1" : "PollOcclusionQueries 0");
    AnswerQueries();
}

void qxNullVideoDevice::AnswerQueries()
{
    // Every answer is ready at once: there is no card to wait for.
    PollListedQueries(m_queries, [this](uint32_t, uint32_t& samples) {
        // Read at the poll, so a SetVisibleSamples call made after the query ended still counts
        // for it.
        samples = m_visibleSamples;
        return true;
    });
}

void qxNullVideoDevice::DrawIndexed(qxRange indices, qxRange vertices, int32_t primitiveType)
{
    const int32_t primitives = PrimitiveCount(primitiveType, indices.count);
    // A draw that makes no primitive is neither counted nor recorded, so a test will not find it
    // among the calls.
    if (primitives <= 0)
        return;
    ++m_stats.drawCalls;
    m_stats.primitives += primitives;
    // Counts the vertex range, not the indices: 6 indices over 4 vertices add 4.
    m_stats.vertices += vertices.count;
    Record("DrawIndexed " + std::to_string(indices.first) + " " + std::to_string(indices.count) + " " +
           std::to_string(vertices.first) + " " + std::to_string(vertices.count) + " " + std::to_string(primitiveType));
}

void qxNullVideoDevice::Draw(qxRange vertices, int32_t primitiveType)
{
    const int32_t primitives = PrimitiveCount(primitiveType, vertices.count);
    if (primitives <= 0)
        return;
    ++m_stats.drawCalls;
    m_stats.primitives += primitives;
    m_stats.vertices += vertices.count;
    Record("Draw " + std::to_string(vertices.first) + " " + std::to_string(vertices.count) + " " +
           std::to_string(primitiveType));
}

// Points, lines and triangles drawn by position are recorded only; they do not enter m_stats.
void qxNullVideoDevice::DrawPoint(const qxVector3& position, const qxColor& color)
{
    Record("DrawPoint " + Vector(position) + " " + Hex(PackColor(color)));
}

void qxNullVideoDevice::DrawLine(const qxVector3& a, const qxVector3& b, const qxColor& color)
{
    Record("DrawLine " + Vector(a) + " " + Vector(b) + " " + Hex(PackColor(color)));
}

void qxNullVideoDevice::DrawTriangle(const qxVector3& a, const qxVector3& b, const qxVector3& c, const qxColor& color)
{
    Record("DrawTriangle " + Vector(a) + " " + Vector(b) + " " + Vector(c) + " " + Hex(PackColor(color)));
}

const std::vector<uint8_t>* qxNullVideoDevice::GetTexels(const qxTexture* texture, int32_t level)
{
    // The cast yields null both for a null texture and for one of another class, so callers need
    // no check of their own first.
    const auto* const own = dynamic_cast<const qxNullTexture*>(texture);
    return own != nullptr ? own->Texels(level) : nullptr;
}

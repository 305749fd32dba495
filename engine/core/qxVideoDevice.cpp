// qxVideoDevice: the helpers every video device shares: target stacks, dynamic buffers, the texture cache.
#include "core/qxVideoDevice.h"

#include "core/ResourceFactory.h"
#include "core/qxIndexBuffer.h"
#include "core/qxTexture.h"
#include "core/qxTextureLoader.h"
#include "core/qxVertexBuffer.h"

#include <algorithm>
#include <array>

// Supplies the device-independent half of rendering, while the actual binding and creation go
// through virtual calls that a concrete device implements. Target changes pass through two stacks,
// so nested drawing can put back whatever was bound before it. Texture requests resolve a name to
// a key, then clone a cached handle or load and register a new one; two maps, handles by key and
// key by handle, must change together. Streaming buffers are filled front to back and restart with
// a discard.
int32_t GetFormatBits(int32_t format)
{
    static constexpr std::array<int32_t, 7> kBits{32, 32, 24, 8, 16, 32, 32};
    // The range test comes before the cast, since a negative format would turn into a huge index;
    // an unknown format gives 0.
    return format >= 0 && format < static_cast<int32_t>(kBits.size()) ? kBits[static_cast<size_t>(format)] : 0;
}

// Integer division drops an incomplete last primitive: 7 elements make 2 triangles in a list but 5
// in a strip or fan. Strip counts are not clamped, so an empty triangle strip gives -2.
int32_t PrimitiveCount(int32_t type, int32_t elements)
{
    switch (type)
    {
    case qxPointList:
        return elements;
    case qxLineList:
        return elements / 2;
    case qxLineStrip:
        return elements - 1;
    case qxTriangleList:
        return elements / 3;
    case qxTriangleStrip:
    case qxTriangleFan:
        return elements - 2;
    default:
        return 0;
    }
}

uint32_t PackColor(const qxColor& color)
{
    // Clamped first: an over-bright channel would otherwise wrap to dark, or spill into its neighbour.
    const auto channel = [](float value) {
        // NaN fails both comparisons and becomes 0. A value of 0.5 gives 127.5, stored as 127.
        const float clamped = value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
        return static_cast<uint32_t>(TruncateToInt(clamped * 255.0f));
    };
    return channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

// Defined here, where the buffer classes are complete, because the header only forward-declares
// what the unique_ptr members delete.
qxDynamicBuffer::qxDynamicBuffer() = default;

qxDynamicBuffer::~qxDynamicBuffer() = default;

int32_t qxDynamicBuffer::GetCapacity() const
{
    if (vertices != nullptr)
        return vertices->GetCount();
    return indices != nullptr ? indices->GetCount() : 0;
}

void* qxDynamicBuffer::Lock(int32_t count)
{
    uint32_t flags = qxLockNoOverwrite;
    // With capacity 1000 and position 900, 50 elements are appended, but 100 restart at 0: an
    // exact fit counts as reaching the end. A record holding no buffer has capacity 0 and ends up
    // returning null.
    if (writePosition + count >= GetCapacity())
    {
        writePosition = 0;
        flags = qxLockDiscard;
    }
    const qxRange range{writePosition, count};
    if (vertices != nullptr)
        return vertices->Lock(range, flags);
    return indices != nullptr ? indices->Lock(range, flags) : nullptr;
}

// The own set must be built first, as m_resources points into it; member declaration order ensures
// this.
qxVideoDevice::qxVideoDevice()
    : m_ownResources(std::make_unique<qxResourceFactories>()), m_resources(m_ownResources.get())
{
}

void qxVideoDevice::SetResources(qxResourceFactories* resources)
{
    m_resources = resources != nullptr ? resources : m_ownResources.get();
    UseShaderFolders(m_resources->shaders);
}

qxVideoDevice::~qxVideoDevice()
{
    // Handles still cached belong to their callers; they must not call back into a dead device.
    m_textureCache.clear();
    m_textureKeys.clear();
}

void qxVideoDevice::PushRenderTarget(qxTexture* target)
{
    // Pushed before binding because SetRenderTarget replaces the top entry; the other order would
    // overwrite the target to be restored later.
    m_renderTargets.push_back(target);
    SetRenderTarget(target);
}

qxTexture* qxVideoDevice::PopRenderTarget()
{
    // The stack never empties: its bottom entry is the back buffer.
    if (m_renderTargets.size() > 1)
        m_renderTargets.pop_back();
    // An unmatched pop leaves the bottom entry in place and simply binds it again.
    qxTexture* const top = m_renderTargets.back();
    SetRenderTarget(top);
    return top;
}

void qxVideoDevice::PushDepthStencil(qxDepthStencil* surface)
{
    m_depthStencils.push_back(surface);
    SetDepthStencil(surface);
}

qxDepthStencil* qxVideoDevice::PopDepthStencil()
{
    if (m_depthStencils.size() > 1)
        m_depthStencils.pop_back();
    qxDepthStencil* const top = m_depthStencils.back();
    SetDepthStencil(top);
    return top;
}

std::unique_ptr<qxDynamicBuffer> qxVideoDevice::NewDynamicVertexBuffer(int32_t stride, int32_t count, bool videoMemory)
{
    auto buffer = std::make_unique<qxDynamicBuffer>();
    buffer->vertices.reset(CreateVertexBuffer(stride, count, true, videoMemory));
    return buffer;
}

std::unique_ptr<qxDynamicBuffer> qxVideoDevice::NewDynamicIndexBuffer(int32_t indexCount, int32_t vertexCount,
                                                                      bool videoMemory)
{
    auto buffer = std::make_unique<qxDynamicBuffer>();
    // The vertex count only selects the index width; the capacity comes from indexCount.
    buffer->indices.reset(CreateIndexBuffer(indexCount, vertexCount, true, videoMemory));
    return buffer;
}

qxTexture* qxVideoDevice::GetTexture(const qxString& name)
{
    const qxString path = m_resources->textures.Resolve(name, true);
    // A name no folder holds is cached under the name itself, so its requests share one checkerboard.
    const qxString& key = path.IsEmpty() ? name : path;
    const auto found = m_textureCache.find(key);
    if (found != m_textureCache.end() && !found->second.empty())
    {
        std::vector<qxTexture*>& handles = found->second;
        qxTexture* const clone = handles.front()->Clone();
        // A texture whose Clone returns itself, as the base class does, must not be listed twice.
        if (clone != handles.front())
        {
            handles.push_back(clone);
            m_textureKeys.emplace(clone, key);
        }
        return clone;
    }
    qxTexture* texture = nullptr;
    if (!path.IsEmpty())
    {
        qxTextureLoader* const loader = m_resources->textures.FindByExtension(name);
        if (loader != nullptr)
            texture = loader->Load(path, *this);
    }
    // A file that was found but failed to decode also gets the checkerboard, cached under its
    // path, so later requests clone that while a handle remains.
    if (texture == nullptr)
        texture = CreateCheckerTexture();
    if (texture == nullptr)
        return nullptr;
    texture->SetName(key);
    m_textureCache[key] = {texture};
    m_textureKeys.emplace(texture, key);
    return texture;
}

void qxVideoDevice::ForgetTexture(const qxTexture* handle)
{
    // The handle serves only as a lookup value and is not dereferenced, as it may already be in
    // its destructor. Handles not made through GetTexture are not in the map and are ignored.
    const auto key = m_textureKeys.find(handle);
    if (key == m_textureKeys.end())
        return;
    const auto entry = m_textureCache.find(key->second);
    if (entry != m_textureCache.end())
    {
        std::erase(entry->second, handle);
        // Dropping the empty entry makes the next request load the file afresh. If only the first
        // handle goes, the next oldest becomes the one to clone.
        if (entry->second.empty())
            m_textureCache.erase(entry);
    }
    m_textureKeys.erase(key);
}

qxTexture* qxVideoDevice::CreateCheckerTexture()
{
    constexpr int32_t kSize = 64;
    constexpr int32_t kPitch = kSize * 3;
    qxTextureDesc desc;
    desc.format = qxFormatR8G8B8;
    desc.imageWidth = desc.surfaceWidth = kSize;
    desc.imageHeight = desc.surfaceHeight = kSize;
    qxTexture* const texture = CreateTexture(desc);
    if (texture == nullptr)
        return nullptr;
    std::vector<uint8_t> texels(static_cast<size_t>(kPitch * kSize));
    for (int32_t y = 0; y < kSize; ++y)
    {
        for (int32_t x = 0; x < kSize; ++x)
        {
            // Texel (0,0) is black, (1,0) white and (1,1) black. All three bytes are equal, so
            // channel order has no effect.
            const uint8_t value = (x + y) % 2 != 0 ? 255 : 0;
            std::fill_n(texels.begin() + y * kPitch + x * 3, 3, value);
        }
    }
    texture->Upload({0, 0, kSize, kSize}, 0, {texels.data(), kPitch}, qxFormatR8G8B8);
    return texture;
}

void qxVideoDevice::StoreViewport(const qxRect& rect)
{
    m_viewport = rect;
    // The difference is truncated, not each edge: 0.5 to 100.25 gives 99, while the stored
    // rectangle keeps its fractions.
    m_viewportWidth = TruncateToInt(rect.right - rect.left);
    m_viewportHeight = TruncateToInt(rect.bottom - rect.top);
}

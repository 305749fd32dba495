// GPU resources of the GL video device.
#include "qxGLResources.h"

#include "qxGLVideo.h"
#include "qxTextureFormats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Carries pixels, vertices and indices between CPU memory and GL objects. Texture handles share a
// counted resource; Lock gives out its staging memory and Unlock sends it through UploadLevel,
// while Upload goes there directly or converts the pixels first. Vertex and index buffers keep a
// lasting CPU copy and send the locked range on Unlock. Destructors unregister objects from the
// device, and a null device pointer means that link has been cut.
struct UploadFormat
{
    int32_t d3d;
    GLenum format;
    GLenum type;
    int32_t bytes; // per texel
};

// How pixels of a device format are handed to GL; block formats go through the compressed calls.
constexpr std::array<UploadFormat, 11> kUploads{{
    {qxD3DA8R8G8B8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    {qxD3DX8R8G8B8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    {qxD3DR8G8B8, GL_BGR, GL_UNSIGNED_BYTE, 3},
    {qxD3DR5G6B5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {qxD3DA4R4G4B4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
    {qxD3DA8, GL_RED, GL_UNSIGNED_BYTE, 1},
    {qxD3DL8, GL_RED, GL_UNSIGNED_BYTE, 1},
    {qxD3DL16, GL_RED, GL_UNSIGNED_SHORT, 2},
    {qxD3DR16F, GL_RED, GL_HALF_FLOAT, 2},
    {qxD3DR32F, GL_RED, GL_FLOAT, 4},
    {qxD3DA16B16G16R16F, GL_RGBA, GL_HALF_FLOAT, 8},
}};

// Returns null for block formats and for formats GL is not given here; RowBytes turns that into 0,
// which makes Lock refuse.
const UploadFormat* FindUpload(int32_t d3dFormat)
{
    for (const UploadFormat& format : kUploads)
    {
        if (format.d3d == d3dFormat)
            return &format;
    }
    if (d3dFormat == qxD3DA32B32G32R32F)
    {
        static constexpr UploadFormat kFloat4{qxD3DA32B32G32R32F, GL_RGBA, GL_FLOAT, 16};
        return &kFloat4;
    }
    return nullptr;
}

// Bytes of one row of a level and rows of the level, in the device format's own units.
int32_t RowBytes(int32_t d3dFormat, int32_t width)
{
    // Block formats count 4x4 blocks, rounded up: a width of 5 is 2 blocks, so 16 bytes in DXT1
    // and 32 in the others.
    if (IsBlockFormat(d3dFormat))
        return std::max(1, (width + 3) / 4) * (d3dFormat == qxD3DDXT1 ? 8 : 16);
    const UploadFormat* const format = FindUpload(d3dFormat);
    return format != nullptr ? format->bytes * width : 0;
}

// A block row covers four pixel rows, so a height of 10 gives 3 rows.
int32_t RowCount(int32_t d3dFormat, int32_t height)
{
    return IsBlockFormat(d3dFormat) ? std::max(1, (height + 3) / 4) : height;
}

// Shifting puts the low byte first whatever the host's byte order: 54 in four bytes is 54, 0, 0,
// 0.
void WriteLittle(std::FILE* file, uint32_t value, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 255), file);
}

} // namespace

// Does not raise the reference count; whoever builds a counted handle does, as Clone shows.
qxGLTexture::qxGLTexture(int32_t kind, qxGLTextureResource* resource, int32_t part)
    : qxTexture(kind), m_resource(resource), m_part(part)
{
}

// Each counted handle leaves the device's list, but only the last one frees the resource. Deleting
// the resource destroys its parts too, and their early return keeps them from touching it
// meanwhile.
qxGLTexture::~qxGLTexture()
{
    // Face and slice handles belong to their resource and never hold a reference.
    if (m_part >= 0 && (m_kind == qxTextureCubeFace || m_kind == qxTextureVolumeSlice))
        return;
    qxGLVideo* const device = m_resource->device;
    if (device != nullptr)
        device->ForgetTexture(this);
    if (--m_resource->references > 0)
        return;
    if (device != nullptr && device->MakeCurrent())
    {
        device->ForgetResource(m_resource);
        // A name the resource does not own is left alone, as is the case when the context cannot
        // be made current.
        if (m_resource->owned && m_resource->name != 0)
            glDeleteTextures(1, &m_resource->name);
    }
    delete m_resource;
}

float qxGLTexture::GetWidth() const
{
    return static_cast<float>(m_resource->width);
}

float qxGLTexture::GetHeight() const
{
    return static_cast<float>(m_resource->height);
}

int32_t qxGLTexture::GetImageWidth() const
{
    return m_resource->imageWidth;
}

int32_t qxGLTexture::GetImageHeight() const
{
    return m_resource->imageHeight;
}

int32_t qxGLTexture::GetFormat() const
{
    return FromD3DFormat(m_resource->d3dFormat);
}

// Halves per level and stops at 1: a width of 5 gives 5, 2, 1, 1.
int32_t qxGLTexture::LevelWidth(int32_t level) const
{
    return std::max(1, m_resource->width >> level);
}

int32_t qxGLTexture::LevelHeight(int32_t level) const
{
    return std::max(1, m_resource->height >> level);
}

// Parts have no parts of their own. The returned pointer belongs to the resource and must not
// outlive it.
qxGLTexture* qxGLTexture::GetPart(int32_t index) const
{
    if (m_part >= 0 || index < 0 || index >= static_cast<int32_t>(m_resource->parts.size()))
        return nullptr;
    return m_resource->parts[static_cast<size_t>(index)].get();
}

qxLockedRect qxGLTexture::Lock(const qxIntRect* rect, int32_t level)
{
    const int32_t format = m_resource->d3dFormat;
    // Refuses a second lock on this handle, and a cube or volume handle that does not name a face
    // or slice, since one level of those is not a single image.
    if (m_resource->device == nullptr || m_resource->name == 0 || level < 0 || level >= m_resource->levels ||
        m_lockedLevel >= 0 || (m_kind != qxTextureSurface && m_resource->kind != qxTexture2D && m_part < 0))
        return {};
    const int32_t pitch = RowBytes(format, LevelWidth(level));
    const int32_t rows = RowCount(format, LevelHeight(level));
    if (pitch <= 0)
        return {};
    // Old texels are not read back for ordinary textures, so whatever the caller leaves unwritten
    // is uploaded as zero. The staging memory belongs to the resource, so its clones and parts
    // share it and only one of them should hold a lock at a time.
    m_resource->staging.assign(static_cast<size_t>(pitch) * static_cast<size_t>(rows), 0);
    // A surface is locked to read its pixels back.
    if (m_kind == qxTextureSurface)
    {
        std::vector<uint32_t> pixels;
        if (!m_resource->device->ReadTextureLevel(m_resource, m_part, level, pixels))
            return {};
        const int32_t width = std::min(LevelWidth(level), m_resource->imageWidth);
        // The pixels arrive tightly packed, while staging rows lie pitch bytes apart, so they are
        // copied row by row: 480000 pixels at width 800 are 600 rows.
        for (size_t row = 0; row < pixels.size() / static_cast<size_t>(std::max(1, width)); ++row)
            std::memcpy(m_resource->staging.data() + row * static_cast<size_t>(pitch), &pixels[row * width],
                        static_cast<size_t>(width) * 4);
    }
    uint8_t* bits = m_resource->staging.data();
    // Only the top left corner is used, to move the pointer; a corner outside the level is ignored
    // and the pointer stays at the start.
    if (rect != nullptr && rect->left >= 0 && rect->top >= 0 && rect->left < LevelWidth(level) &&
        rect->top < LevelHeight(level))
    {
        // Block rows and columns are found by dividing by 4. In a DXT1 level 64 wide the pitch is
        // 128, so left 8, top 4 gives 128 + 2 x 8 = 144.
        if (IsBlockFormat(format))
            bits += static_cast<size_t>(rect->top / 4) * static_cast<size_t>(pitch) +
                    static_cast<size_t>(rect->left / 4) * (format == qxD3DDXT1 ? 8u : 16u);
        else
            bits += static_cast<size_t>(rect->top) * static_cast<size_t>(pitch) +
                    static_cast<size_t>(rect->left) * static_cast<size_t>(RowBytes(format, 1));
    }
    // Set last, so a lock that failed above leaves the handle unlocked.
    m_lockedLevel = level;
    return {bits, pitch};
}

// A level other than the locked one is ignored and the lock stays open.
void qxGLTexture::Unlock(int32_t level)
{
    if (m_lockedLevel < 0 || level != m_lockedLevel)
        return;
    m_lockedLevel = -1;
    // Sends the whole level, even when the lock named a rectangle. Surfaces are locked for
    // reading, so nothing goes back.
    if (m_kind != qxTextureSurface)
        UploadLevel(level, m_resource->staging.data(), RowBytes(m_resource->d3dFormat, LevelWidth(level)), true);
    m_resource->staging.clear();
    // clear alone would keep the capacity, and with it a level's worth of memory for each texture.
    m_resource->staging.shrink_to_fit();
}

void qxGLTexture::UploadLevel(int32_t level, const void* bits, int32_t pitch, bool)
{
    qxGLVideo* const device = m_resource->device;
    if (device == nullptr || m_resource->name == 0 || !device->MakeCurrent())
        return;
    const int32_t format = m_resource->d3dFormat;
    const int32_t width = LevelWidth(level);
    const int32_t height = LevelHeight(level);
    const int32_t rowBytes = RowBytes(format, width);
    const int32_t rows = RowCount(format, height);
    // GL wants rows packed: copy when the caller's pitch has padding.
    std::vector<uint8_t> packed;
    const auto* source = static_cast<const uint8_t*>(bits);
    // The signed row offset also allows a negative pitch, where rows run backwards from the
    // pointer.
    if (pitch != rowBytes)
    {
        packed.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
        for (int32_t row = 0; row < rows; ++row)
            std::memcpy(packed.data() + static_cast<size_t>(row) * rowBytes,
                        source + static_cast<ptrdiff_t>(row) * pitch, static_cast<size_t>(rowBytes));
        source = packed.data();
    }
    glBindTexture(m_resource->target, m_resource->name);
    // Packed rows need not end on four bytes: 5 texels of R8G8B8 take 15. GL's default alignment
    // of 4 would read each following row from the wrong place.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // GL numbers the six face targets consecutively, so part 2 is the positive Y face. Binding
    // still uses the cube map target.
    const GLenum target = m_resource->target == GL_TEXTURE_CUBE_MAP
                              ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::max(0, m_part))
                              : m_resource->target;
    // The compressed calls need the exact byte count, which is block row bytes times block rows.
    const GLsizei size = rowBytes * rows;
    if (IsBlockFormat(format))
    {
        static constexpr std::array<GLenum, 3> kBlock{
            GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
        const GLenum internal = kBlock[format == qxD3DDXT1 ? 0 : format == qxD3DDXT3 ? 1 : 2];
        if (m_resource->target == GL_TEXTURE_3D)
            glCompressedTexSubImage3D(target, level, 0, 0, m_part, width, height, 1, internal, size, source);
        else
            glCompressedTexSubImage2D(target, level, 0, 0, width, height, internal, size, source);
    }
    else if (const UploadFormat* const upload = FindUpload(format))
    {
        if (m_resource->target == GL_TEXTURE_3D)
            glTexSubImage3D(target, level, 0, 0, std::max(0, m_part), width, height, 1, upload->format, upload->type,
                            source);
        else
            glTexSubImage2D(target, level, 0, 0, width, height, upload->format, upload->type, source);
    }
    // Only level 0 triggers this, because the smaller levels are derived from it; uploading them
    // afterwards replaces the generated ones.
    if (level == 0 && (m_resource->usage & qxUsageAutoGenMipmap) != 0 && m_resource->target != GL_TEXTURE_3D)
        glGenerateMipmap(m_resource->target);
    glBindTexture(m_resource->target, 0);
    // The binding above went past the device's record of its texture units, so that record must be
    // dropped or a later draw could skip a bind it needs.
    device->InvalidateTextureUnits();
}

// Replaces a whole level from a rectangle of the source image. A surface, an empty rectangle, or a
// cube or volume handle without a part is ignored.
void qxGLTexture::Upload(const qxIntRect& sourceRect, int32_t level, const qxLockedRect& source, int32_t sourceFormat)
{
    const int32_t width = sourceRect.right - sourceRect.left;
    const int32_t height = sourceRect.bottom - sourceRect.top;
    if (source.bits == nullptr || width <= 0 || height <= 0 || sourceRect.left < 0 || sourceRect.top < 0 || level < 0 ||
        level >= m_resource->levels || m_kind == qxTextureSurface || (m_part < 0 && m_resource->kind != qxTexture2D))
        return;
    const int32_t format = m_resource->d3dFormat;
    // DXT sources are addressed by block: top 8 skips 8 / 4 = 2 pitches, and left 6 is rounded
    // down to 4, where its block begins. The range test relies on the DXT formats being numbered
    // together.
    const bool block = sourceFormat >= qxFormatDXT1 && sourceFormat <= qxFormatDXT5;
    // The rectangle selects pixels of the memory the pointer starts; block rows hold four pixel rows.
    const auto* bits = static_cast<const uint8_t*>(source.bits) +
                       static_cast<ptrdiff_t>(block ? sourceRect.top / 4 : sourceRect.top) * source.pitch +
                       GetUploadPitch(sourceFormat, block ? sourceRect.left / 4 * 4 : sourceRect.left);
    const int32_t levelWidth = LevelWidth(level);
    const int32_t levelHeight = LevelHeight(level);
    // The direct path needs the same format and exactly the level's size, since UploadLevel always
    // sends a full level.
    if (ToD3DFormat(sourceFormat) == format && width == levelWidth && height == levelHeight)
    {
        UploadLevel(level, bits, source.pitch, false);
        return;
    }
    // The card took another format, or the level has another size: go through 32-bit pixels.
    std::vector<uint32_t> pixels;
    // A source that cannot be decoded leaves the texture as it was.
    if (!DecodeToArgb(sourceFormat, bits, source.pitch, width, height, pixels))
        return;
    pixels = ResampleArgb(pixels, width, height, levelWidth, levelHeight);
    qxGLVideo* const device = m_resource->device;
    if (device == nullptr || m_resource->name == 0 || !device->MakeCurrent())
        return;
    const GLenum target = m_resource->target == GL_TEXTURE_CUBE_MAP
                              ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::max(0, m_part))
                              : m_resource->target;
    glBindTexture(m_resource->target, m_resource->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (format == qxD3DA8)
    {
        std::vector<uint8_t> alpha(pixels.size());
        // Alpha is the top byte of each pixel, so 0x80FF0000 gives 0x80. It goes into the red
        // channel, as kUploads does for this format.
        std::transform(pixels.begin(), pixels.end(), alpha.begin(), [](uint32_t p) { return uint8_t(p >> 24); });
        // These rows are one byte per texel, so the alignment of 4 set for 32-bit pixels no longer
        // fits.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (m_resource->target == GL_TEXTURE_3D)
            glTexSubImage3D(target, level, 0, 0, m_part, levelWidth, levelHeight, 1, GL_RED, GL_UNSIGNED_BYTE,
                            alpha.data());
        else
            glTexSubImage2D(target, level, 0, 0, levelWidth, levelHeight, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
    }
    else if (IsBlockFormat(format))
    {
        // GL compresses on the way in when the level is specified again from plain pixels.
        static constexpr std::array<GLenum, 3> kBlock{
            GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
        const GLenum internal = kBlock[format == qxD3DDXT1 ? 0 : format == qxD3DDXT3 ? 1 : 2];
        if (m_resource->target != GL_TEXTURE_3D)
            glTexImage2D(target, level, static_cast<GLint>(internal), levelWidth, levelHeight, 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, pixels.data());
    }
    else if (m_resource->target == GL_TEXTURE_3D)
    {
        glTexSubImage3D(target, level, 0, 0, m_part, levelWidth, levelHeight, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                        pixels.data());
    }
    else
    {
        // The pixels hold blue in their low byte, which is BGRA order in little-endian memory. GL
        // converts them to the texture's internal format.
        glTexSubImage2D(target, level, 0, 0, levelWidth, levelHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
    if (level == 0 && (m_resource->usage & qxUsageAutoGenMipmap) != 0 && m_resource->target != GL_TEXTURE_3D)
        glGenerateMipmap(m_resource->target);
    glBindTexture(m_resource->target, 0);
    device->InvalidateTextureUnits();
}

// A clone shares the pixels, so a write through either handle shows in both, but it has its own
// lock state. Faces and slices return themselves, because they are not counted.
qxTexture* qxGLTexture::Clone()
{
    if (m_part >= 0 && (m_kind == qxTextureCubeFace || m_kind == qxTextureVolumeSlice))
        return this;
    ++m_resource->references;
    auto* const clone = new qxGLTexture(m_kind, m_resource);
    clone->SetName(m_name);
    return clone;
}

bool qxGLTexture::SaveToFile(const char* path)
{
    std::vector<uint32_t> pixels;
    // The pixels are read before the file is opened, so a failed read leaves no empty file behind.
    if (path == nullptr || m_resource->device == nullptr || !m_resource->device->MakeCurrent() ||
        !m_resource->device->ReadTextureLevel(m_resource, m_part, 0, pixels))
        return false;
    const int32_t width = std::min(m_resource->width, m_resource->imageWidth);
    const int32_t height = std::min(m_resource->height, m_resource->imageHeight);
    std::FILE* const file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15, and (15 + 3) & ~3 gives
    // 16.
    const int32_t rowBytes = (width * 3 + 3) & ~3;
    const uint32_t imageBytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(height);
    std::fputc('B', file);
    std::fputc('M', file);
    // The pixels follow a 14-byte file header and a 40-byte info header, hence 54 both in the file
    // size and as the pixel offset.
    WriteLittle(file, 54 + imageBytes, 4);
    WriteLittle(file, 0, 4);
    WriteLittle(file, 54, 4);
    WriteLittle(file, 40, 4);
    WriteLittle(file, static_cast<uint32_t>(width), 4);
    // A positive height tells readers that the bottom row comes first, which the loop below keeps
    // to.
    WriteLittle(file, static_cast<uint32_t>(height), 4);
    WriteLittle(file, 1, 2);
    WriteLittle(file, 24, 2);
    WriteLittle(file, 0, 4);
    WriteLittle(file, imageBytes, 4);
    // Pixels per metre, about 72 per inch.
    WriteLittle(file, 2835, 4);
    WriteLittle(file, 2835, 4);
    WriteLittle(file, 0, 4);
    WriteLittle(file, 0, 4);
    // BMP rows run from the bottom up.
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    for (int32_t y = height - 1; y >= 0; --y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t pixel = pixels[static_cast<size_t>(y * width + x)];
            // BMP wants blue, green, red: 0xFF102030 is written as 30, 20, 10 in hex and alpha is
            // dropped. The padding bytes keep the zeros the row was made with.
            row[static_cast<size_t>(x * 3)] = static_cast<uint8_t>(pixel);
            row[static_cast<size_t>(x * 3 + 1)] = static_cast<uint8_t>(pixel >> 8);
            row[static_cast<size_t>(x * 3 + 2)] = static_cast<uint8_t>(pixel >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    // Closing flushes the buffered rows, so a failure at that point also returns false.
    return std::fclose(file) == 0;
}

qxGLVertexBuffer::qxGLVertexBuffer(qxGLVideo* device, int32_t stride, int32_t count, int32_t usage, int32_t pool)
    : qxVertexBuffer(stride, count), m_device(device), m_usage(usage), m_pool(pool)
{
    // Negative sizes count as 0 and are refused with the empty ones. The 64-bit product keeps
    // 100000000 vertices of 32 bytes from wrapping. A refused buffer keeps name 0, so Lock returns
    // null.
    const int64_t bytes = static_cast<int64_t>(std::max(0, stride)) * std::max(0, count);
    if (bytes <= 0 || bytes > (int64_t{1} << 30))
        return;
    m_copy.assign(static_cast<size_t>(bytes), 0);
    glGenBuffers(1, &m_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), m_copy.data(),
                 (usage & qxUsageDynamic) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

// Unregisters before deleting, so the device does not keep a pointer to a dead buffer. After
// Abandon there is nothing left to do here.
qxGLVertexBuffer::~qxGLVertexBuffer()
{
    if (m_device != nullptr && m_device->MakeCurrent())
    {
        m_device->ForgetVertexBuffer(this);
        glDeleteBuffers(1, &m_buffer);
    }
}

// Expects the context to be current already. With the name 0, later locks are refused although the
// CPU copy remains.
void qxGLVertexBuffer::Abandon()
{
    glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
    m_device = nullptr;
}

// Returns a pointer into the CPU copy; GL sees nothing until Unlock. A new lock replaces the noted
// range, so only the last one is uploaded.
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
    // The index is relative to the lock: with first 100 and stride 32, index 5 is vertex 105, at
    // byte 3360.
    return m_copy.data() + static_cast<size_t>(m_locked.first + index) * static_cast<size_t>(m_stride);
}

void qxGLVertexBuffer::Unlock()
{
    if (m_locked.count < 0)
        return;
    const qxRange range = m_locked;
    // Cleared before the early return, so the buffer ends up unlocked even when nothing can be
    // sent.
    m_locked = {0, -1};
    // A read-only lock has nothing to send, and mapping a range of zero bytes is an error in GL.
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
    // Static buffers skip the mapping and take the plain copy below, which also serves when
    // mapping fails.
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

qxGLIndexBuffer::qxGLIndexBuffer(qxGLVideo* device, int32_t count, bool is16Bit, int32_t usage, int32_t pool)
    : qxIndexBuffer(count), m_device(device), m_16Bit(is16Bit), m_usage(usage), m_pool(pool)
{
    // Same size rule as for vertex buffers, with 2 or 4 bytes for each index.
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
    // Drops a slot left over from an earlier lock, so it cannot be written into this one.
    m_slotIndex = -1;
    return m_copy.data() + static_cast<size_t>(range.first) * (m_16Bit ? 2 : 4);
}

void qxGLIndexBuffer::WriteBackSlot()
{
    if (m_slotIndex < 0)
        return;
    // Keeps the low 16 bits: 0xFFFFFFFF is stored as 0xFFFF, and 65537 as 1.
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
    // The slot is about to be reused, so the index written through the last pointer is saved
    // first.
    WriteBackSlot();
    m_slotIndex = absolute;
    uint16_t value = 0;
    std::memcpy(&value, m_copy.data() + static_cast<size_t>(absolute) * 2, 2);
    // Without the read flag the slot starts at 0, so an element that is fetched but not written
    // ends up 0 in the copy.
    m_slot = (m_lockFlags & qxLockRead) != 0 ? value : 0;
    return &m_slot;
}

void qxGLIndexBuffer::Unlock()
{
    if (m_locked.count < 0)
        return;
    // The last index handed out is still in the slot and must reach the copy before the upload.
    if (m_16Bit)
        WriteBackSlot();
    const qxRange range = m_locked;
    m_locked = {0, -1};
    if (m_device == nullptr || range.count == 0 || !m_device->MakeCurrent())
        return;
    const size_t size = m_16Bit ? 2 : 4;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // Offsets are in bytes: first 6 and count 3 of 16-bit indices send 6 bytes from offset 12.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(range.first * size),
                    static_cast<GLsizeiptr>(range.count * size), m_copy.data() + range.first * size);
}

// Each declaration object counts itself here, unlike texture handles, and the destructor takes the
// count back.
qxGLVertexDeclaration::qxGLVertexDeclaration(qxGLSharedDeclaration* shared) : m_shared(shared)
{
    ++m_shared->references;
}

qxGLVertexDeclaration::~qxGLVertexDeclaration()
{
    if (--m_shared->references > 0)
        return;
    // Runs before the delete because the device is handed the shared declaration itself; a null
    // device has nothing to release.
    if (m_shared->device != nullptr)
        m_shared->device->ReleaseDeclaration(m_shared);
    delete m_shared;
}

qxGLDepthStencil::qxGLDepthStencil(qxGLVideo* device, int32_t width, int32_t height, int32_t d3dFormat, bool discard)
    : qxDepthStencil(width, height, d3dFormat, discard), m_device(device)
{
    const GLenum internal = d3dFormat == qxD3DD16   ? GL_DEPTH_COMPONENT16
                            : d3dFormat == qxD3DD32 ? GL_DEPTH_COMPONENT32F
                                                    : GL_DEPTH24_STENCIL8;
    // The name stays 0 for a refused size, and deleting name 0 later does nothing.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return;
    glGenRenderbuffers(1, &m_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
}

qxGLDepthStencil::~qxGLDepthStencil()
{
    if (m_device != nullptr && m_device->MakeCurrent())
    {
        // The device must drop its pointer to this surface before the renderbuffer goes.
        m_device->ForgetDepthStencil(this);
        glDeleteRenderbuffers(1, &m_renderbuffer);
    }
}

void qxGLDepthStencil::Abandon()
{
    glDeleteRenderbuffers(1, &m_renderbuffer);
    m_renderbuffer = 0;
    // From here on the destructor makes no GL call and does not reach the device.
    m_device = nullptr;
}

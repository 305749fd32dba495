// qxGLTexture: locking, uploads with conversion, clones and the BMP copy of a texture.
#include "render/qxGLTexture.h"

#include "base/qxUtil.h"
#include "render/qxGLVideo.h"
#include "render/qxTextureFormats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// Lock reads a level back and UploadLevel sends it with the same format and type pair, so locked
// memory has one layout in both directions. `bytes` must agree with that pair, because row pitches
// and lock offsets are computed from it.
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

// Null means that pixels can't be passed to GL directly, as with block formats. RowBytes turns
// that null into 0, and Lock then gives up.
const UploadFormat* FindUpload(int32_t d3dFormat)
{
    for (const UploadFormat& format : kUploads)
    {
        if (format.d3d == d3dFormat)
            return &format;
    }
    if (d3dFormat == qxD3DA32B32G32R32F)
    {
        // Static storage keeps the returned pointer valid after the function ends, as it is for
        // entries of the table.
        static constexpr UploadFormat kFloat4{qxD3DA32B32G32R32F, GL_RGBA, GL_FLOAT, 16};
        return &kFloat4;
    }
    return nullptr;
}

// Bytes of one row of a level and rows of the level, in the device format's own units.
int32_t RowBytes(int32_t d3dFormat, int32_t width)
{
    // Blocks cover 4x4 pixels and partial blocks count in full: a DXT1 row 10 pixels wide takes
    // (10 + 3) / 4 = 3 blocks of 8 bytes, 24 in all.
    if (IsBlockFormat(d3dFormat))
        return std::max(1, (width + 3) / 4) * (d3dFormat == qxD3DDXT1 ? 8 : 16);
    const UploadFormat* const format = FindUpload(d3dFormat);
    return format != nullptr ? format->bytes * width : 0;
}

int32_t RowCount(int32_t d3dFormat, int32_t height)
{
    // For block formats a row is a row of blocks, so a level 10 pixels high has 3 rows. Multiplied
    // by RowBytes this gives the size of the level.
    return IsBlockFormat(d3dFormat) ? std::max(1, (height + 3) / 4) : height;
}

// Shifting the value out low byte first makes the file independent of the host's byte order: 54 in
// four bytes becomes 54, 0, 0, 0.
void WriteLittle(std::FILE* file, uint32_t value, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 255), file);
}

} // namespace

// Takes over a reference without counting it: whoever creates a whole-texture handle must have
// raised the resource's count already, as Clone does, because the destructor drops one.
qxGLTexture::qxGLTexture(int32_t kind, qxGLTextureResource* resource, int32_t part)
    : qxTexture(kind), m_resource(resource), m_part(part)
{
}

qxGLTexture::~qxGLTexture()
{
    // Face and slice handles belong to their resource and never hold a reference.
    if (m_part >= 0 && (m_kind == qxTextureCubeFace || m_kind == qxTextureVolumeSlice))
        return;
    qxGLVideo* const device = m_resource->device;
    if (device != nullptr)
    {
        // These calls concern this handle and not the texture, so they come before the count is
        // checked and run even when other handles keep the resource alive.
        device->ForgetTexture(this);
        device->UnbindTextureHandle(this);
    }
    // A null result means other handles still share the resource. Otherwise `last` owns it until
    // the function returns, so the GL name can still be read below. The parts die with it, and
    // their destructors leave at the early return above.
    const std::unique_ptr<qxGLTextureResource> last = DropReference(m_resource);
    if (last == nullptr)
        return;
    if (device != nullptr)
    {
        // The device's lists must lose the resource even when GL cannot be reached to free it.
        const bool current = device->MakeCurrent();
        device->ForgetResource(last.get());
        if (current && last->name != 0)
            glDeleteTextures(1, &last->name);
    }
}

float qxGLTexture::GetWidth() const
{
    // The surface width, from which level sizes are derived; the picture's own width is kept
    // separately as imageWidth.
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

int32_t qxGLTexture::LevelWidth(int32_t level) const
{
    // Each level halves the one before and stops at 1: a width of 64 gives 8 at level 3, and a
    // width of 4 gives 1 at level 4, where the shift alone would give 0.
    return std::max(1, m_resource->width >> level);
}

int32_t qxGLTexture::LevelHeight(int32_t level) const
{
    return std::max(1, m_resource->height >> level);
}

qxGLTexture* qxGLTexture::GetPart(int32_t index) const
{
    // A part has no parts of its own, although it shares the resource that lists them. The pointer
    // returned stays owned by the resource and must not be deleted.
    if (m_part >= 0 || index < 0 || index >= static_cast<int32_t>(m_resource->parts.size()))
        return nullptr;
    return m_resource->parts[static_cast<size_t>(index)].get();
}

// Hands out a pointer into the resource's staging copy of one level, which Unlock sends back. An
// empty rectangle is returned on failure.
qxLockedRect qxGLTexture::Lock(const qxIntRect* rect, int32_t level)
{
    const int32_t format = m_resource->d3dFormat;
    // A handle holds one lock at a time. Cubes and volumes are locked through a face or slice,
    // since the whole texture doesn't say which image is meant; surface handles are exempt from
    // that test.
    if (m_resource->device == nullptr || m_resource->name == 0 || level < 0 || level >= m_resource->levels ||
        m_lockedLevel >= 0 || (m_kind != qxTextureSurface && m_resource->kind != qxTexture2D && m_part < 0))
        return {};
    const int32_t pitch = RowBytes(format, LevelWidth(level));
    const int32_t rows = RowCount(format, LevelHeight(level));
    if (pitch <= 0)
        return {};
    // The zeros matter for volume slices, which aren't read back below: the caller starts from a
    // blank slice and has to fill all of it, because Unlock uploads the whole slice.
    m_resource->staging.assign(static_cast<size_t>(pitch) * static_cast<size_t>(rows), 0);
    // A surface is locked to read its pixels back.
    if (m_kind == qxTextureSurface)
    {
        std::vector<uint32_t> pixels;
        if (!m_resource->device->ReadTextureLevel(m_resource, m_part, level, pixels))
            return {};
        // The pixels read are packed at the smaller of the two widths, while staging rows use the
        // full pitch. With a 128-wide surface, a 100-wide image and four-byte texels, each
        // 400-byte row lands at a multiple of 512 and the rest stays zero.
        const int32_t width = std::min(LevelWidth(level), m_resource->imageWidth);
        for (size_t row = 0; row < pixels.size() / static_cast<size_t>(std::max(1, width)); ++row)
            std::memcpy(m_resource->staging.data() + row * static_cast<size_t>(pitch), &pixels[row * width],
                        static_cast<size_t>(width) * 4);
    }
    else if (m_resource->target != GL_TEXTURE_3D && m_resource->device->MakeCurrent())
    {
        // A lock keeps what the level holds: the unlock sends the whole level back.
        const GLenum target = m_resource->target == GL_TEXTURE_CUBE_MAP
                                  ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::max(0, m_part))
                                  : GL_TEXTURE_2D;
        // Binding takes the cube as a whole, but reading takes one face: part 2 selects
        // GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2, the positive Y face.
        glBindTexture(m_resource->target, m_resource->name);
        // Staging rows have no padding. A 24-bit row of 5 texels is 15 bytes, and GL's default
        // alignment of 4 would write 16 for it and run past the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        if (IsBlockFormat(format))
            glGetCompressedTexImage(target, level, m_resource->staging.data());
        else if (const UploadFormat* const upload = FindUpload(format))
            glGetTexImage(target, level, upload->format, upload->type, m_resource->staging.data());
        glBindTexture(m_resource->target, 0);
        // The bind above replaced what the active texture unit held, so the device must not rely
        // on its earlier bindings.
        m_resource->device->InvalidateTextureUnits();
    }
    uint8_t* bits = m_resource->staging.data();
    // Only the left and top edges count, and they merely move the pointer. With no rectangle, or
    // one whose corner lies outside the level, the pointer stays at the first texel.
    if (rect != nullptr && rect->left >= 0 && rect->top >= 0 && rect->left < LevelWidth(level) &&
        rect->top < LevelHeight(level))
    {
        // Block formats step by whole blocks: in a 16-wide DXT1 level with pitch 32, left 8 and
        // top 4 give 1 * 32 + 2 * 8 = 48 bytes.
        if (IsBlockFormat(format))
            bits += static_cast<size_t>(rect->top / 4) * static_cast<size_t>(pitch) +
                    static_cast<size_t>(rect->left / 4) * (format == qxD3DDXT1 ? 8u : 16u);
        else
            bits += static_cast<size_t>(rect->top) * static_cast<size_t>(pitch) +
                    static_cast<size_t>(rect->left) * static_cast<size_t>(RowBytes(format, 1));
    }
    m_lockedLevel = level;
    // The pitch is that of the full level even when a smaller rectangle was asked for.
    return {bits, pitch};
}

void qxGLTexture::Unlock(int32_t level)
{
    // An Unlock for another level is ignored and leaves the lock in place.
    if (m_lockedLevel < 0 || level != m_lockedLevel)
        return;
    m_lockedLevel = -1;
    // Surfaces are locked for reading, so changes made to their pixels are dropped.
    if (m_kind != qxTextureSurface)
        UploadLevel(level, m_resource->staging.data(), RowBytes(m_resource->d3dFormat, LevelWidth(level)), true);
    // From here on the pointer that Lock returned is invalid.
    m_resource->staging.clear();
    m_resource->staging.shrink_to_fit();
}

// Replaces one whole level with bits already in the device format. Unlock and the direct path of
// Upload both end here; nothing is sent when the device is gone or its context can't be made
// current.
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
    // A 24-bit row of 5 texels holds 15 bytes, so a source with pitch 16 is repacked. The row
    // offset is signed, which lets a negative pitch step backwards through memory.
    if (pitch != rowBytes)
    {
        packed.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
        for (int32_t row = 0; row < rows; ++row)
            std::memcpy(packed.data() + static_cast<size_t>(row) * rowBytes,
                        source + static_cast<ptrdiff_t>(row) * pitch, static_cast<size_t>(rowBytes));
        source = packed.data();
    }
    glBindTexture(m_resource->target, m_resource->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const GLenum target = m_resource->target == GL_TEXTURE_CUBE_MAP
                              ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::max(0, m_part))
                              : m_resource->target;
    // The compressed calls require the exact byte count: a 16x16 DXT5 level is 4 rows of 64 bytes,
    // 256 in all.
    const GLsizei size = rowBytes * rows;
    if (IsBlockFormat(format))
    {
        static constexpr std::array<GLenum, 3> kBlock{
            GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
        // Block formats other than DXT1 and DXT3 take the DXT5 entry.
        const GLenum internal = kBlock[format == qxD3DDXT1 ? 0 : format == qxD3DDXT3 ? 1 : 2];
        // A volume is updated one slice at a time, with the part index as depth offset and a depth
        // of 1.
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
    // Must run while the texture is still bound. It takes the whole cube target and not a face, so
    // each upload of a face's level 0 rebuilds the smaller levels of the cube.
    if (level == 0 && (m_resource->usage & qxUsageAutoGenMipmap) != 0 && m_resource->target != GL_TEXTURE_3D)
        glGenerateMipmap(m_resource->target);
    glBindTexture(m_resource->target, 0);
    device->InvalidateTextureUnits();
}

// Fills a whole level from a rectangle of the caller's memory. Matching format and size go
// straight to UploadLevel; anything else is decoded to 32-bit pixels, scaled to the level and
// converted on the way to GL.
void qxGLTexture::Upload(const qxIntRect& sourceRect, int32_t level, const qxLockedRect& source, int32_t sourceFormat)
{
    const int32_t width = sourceRect.right - sourceRect.left;
    const int32_t height = sourceRect.bottom - sourceRect.top;
    if (source.bits == nullptr || width <= 0 || height <= 0 || sourceRect.left < 0 || sourceRect.top < 0 || level < 0 ||
        level >= m_resource->levels || m_kind == qxTextureSurface || (m_part < 0 && m_resource->kind != qxTexture2D))
        return;
    const int32_t format = m_resource->d3dFormat;
    // Block sources can only be entered at block borders, so the corner is rounded down: left 10
    // and top 6 start at pixel 8 of block row 1.
    const bool block = sourceFormat >= qxFormatDXT1 && sourceFormat <= qxFormatDXT5;
    // The rectangle selects pixels of the memory the pointer starts; block rows hold four pixel rows.
    const auto* bits = static_cast<const uint8_t*>(source.bits) +
                       static_cast<ptrdiff_t>(block ? sourceRect.top / 4 : sourceRect.top) * source.pitch +
                       GetUploadPitch(sourceFormat, block ? sourceRect.left / 4 * 4 : sourceRect.left);
    const int32_t levelWidth = LevelWidth(level);
    const int32_t levelHeight = LevelHeight(level);
    // Both size and format must match, because UploadLevel reads a full level of device-format
    // rows from the pointer.
    if (ToD3DFormat(sourceFormat) == format && width == levelWidth && height == levelHeight)
    {
        UploadLevel(level, bits, source.pitch, false);
        return;
    }
    // The card took another format, or the level has another size: go through 32-bit pixels.
    std::vector<uint32_t> pixels;
    // A source that can't be decoded leaves the level as it was.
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
    // Rows of 32-bit pixels are multiples of four bytes at any width, so this alignment adds no
    // padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (format == qxD3DA8)
    {
        // Alpha-only textures are uploaded through the red channel, as in kUploads, so the top
        // byte of each pixel is extracted first: 0x80FF0000 becomes 128. Sending the pixels as
        // they are would store their red instead.
        std::vector<uint8_t> alpha(pixels.size());
        std::transform(pixels.begin(), pixels.end(), alpha.begin(), [](uint32_t p) { return uint8_t(p >> 24); });
        // The rows are now one byte per texel, so a width of 5 would be misread with the alignment
        // of 4 set above.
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
        // On a little-endian machine 0xFF112233 lies in memory as 33 22 11 FF, which is the order
        // GL_BGRA with unsigned bytes reads. GL converts it to the texture's own format.
        glTexSubImage2D(target, level, 0, 0, levelWidth, levelHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
    if (level == 0 && (m_resource->usage & qxUsageAutoGenMipmap) != 0 && m_resource->target != GL_TEXTURE_3D)
        glGenerateMipmap(m_resource->target);
    glBindTexture(m_resource->target, 0);
    device->InvalidateTextureUnits();
}

qxTexture* qxGLTexture::Clone()
{
    // Parts hold no reference of their own, so the caller gets the same handle back and the
    // resource keeps owning it.
    if (m_part >= 0 && (m_kind == qxTextureCubeFace || m_kind == qxTextureVolumeSlice))
        return this;
    // The constructor doesn't count, so the reference is added here; the clone's destructor drops
    // it. Both handles share one GL texture, and an upload through either shows in both.
    ++m_resource->references;
    auto* const clone = new qxGLTexture(m_kind, m_resource);
    clone->SetName(m_name);
    return clone;
}

bool qxGLTexture::SaveToFile(const char* path)
{
    std::vector<uint32_t> pixels;
    if (path == nullptr || m_resource->device == nullptr || !m_resource->device->MakeCurrent() ||
        !m_resource->device->ReadTextureLevel(m_resource, m_part, 0, pixels))
        return false;
    // The pixels are packed at this smaller width, so it also serves as the row stride when they
    // are indexed below.
    const int32_t width = std::min(m_resource->width, m_resource->imageWidth);
    const int32_t height = std::min(m_resource->height, m_resource->imageHeight);
    std::FILE* const file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    // BMP rows are padded to four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives 16.
    const int32_t rowBytes = (width * 3 + 3) & ~3;
    const uint32_t imageBytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(height);
    std::fputc('B', file);
    std::fputc('M', file);
    // The pixels follow a 14-byte file header and a 40-byte info header, hence the 54 here and in
    // the offset field below. A 5x4 image has 64 pixel bytes and a file size of 118.
    WriteLittle(file, 54 + imageBytes, 4);
    WriteLittle(file, 0, 4);
    WriteLittle(file, 54, 4);
    WriteLittle(file, 40, 4);
    WriteLittle(file, static_cast<uint32_t>(width), 4);
    // A positive height declares bottom-up rows, which the loop below has to match.
    WriteLittle(file, static_cast<uint32_t>(height), 4);
    WriteLittle(file, 1, 2);
    WriteLittle(file, 24, 2);
    WriteLittle(file, 0, 4);
    WriteLittle(file, imageBytes, 4);
    // Horizontal and vertical resolution in pixels per metre, about 72 per inch.
    WriteLittle(file, 2835, 4);
    WriteLittle(file, 2835, 4);
    WriteLittle(file, 0, 4);
    WriteLittle(file, 0, 4);
    // BMP rows run from the bottom up.
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    // The row buffer is reused, but only its first width * 3 bytes are rewritten, so the padding
    // stays zero.
    for (int32_t y = height - 1; y >= 0; --y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t pixel = pixels[static_cast<size_t>(y * width + x)];
            // BMP stores blue, green, red, which are the three low bytes of the pixel in that
            // order; alpha is dropped.
            row[static_cast<size_t>(x * 3)] = static_cast<uint8_t>(pixel);
            row[static_cast<size_t>(x * 3 + 1)] = static_cast<uint8_t>(pixel >> 8);
            row[static_cast<size_t>(x * 3 + 2)] = static_cast<uint8_t>(pixel >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    // Closing flushes what is still buffered, so a failure at that point makes the result false.
    return std::fclose(file) == 0;
}

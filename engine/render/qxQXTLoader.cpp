// qxQXTLoader: .QXT parsing. Every size the file gives is checked against the format, the level chain and the
// bytes that remain before anything is copied, so a damaged file yields the checkerboard, never an overrun.
#include "render/qxQXTLoader.h"

#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxStream.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "render/qxTextureFormats.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

bool IsPowerOfTwo(int32_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Levels a chain from this size down to 1 x 1 has.
int32_t ChainLength(int32_t width, int32_t height)
{
    int32_t levels = 1;
    for (int32_t side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    return levels;
}

bool ReadHeader(qxStream& stream, qxQXTHeader& header)
{
    header.version = stream.ReadInt();
    header.frameCount = stream.ReadInt();
    if (header.version != 2 || header.frameCount != 1)
        return !stream.Failed();
    header.lod = stream.ReadFloat();
    stream.Skip(4);
    header.imageWidth = stream.ReadInt();
    header.imageHeight = stream.ReadInt();
    stream.Skip(4);
    header.formatCode = stream.ReadByte();
    header.levelCount = stream.ReadInt();
    header.levelWidth = stream.ReadInt();
    header.levelHeight = stream.ReadInt();
    return !stream.Failed();
}

bool SideInRange(int32_t side)
{
    return side >= 1 && side <= qxQXTLoader::kMaxSide;
}

// Reads one level's n bytes into the texture: straight into the locked level when the device kept the
// file's format (row by row, since the lock's pitch may exceed the packed row), else through the
// device's converter.
bool ReadLevel(qxStream& stream, qxTexture* texture, int32_t format, int32_t level, int32_t width, int32_t height)
{
    const int32_t rowBytes = GetUploadPitch(format, width);
    const int32_t rows = GetUploadRows(format, height);
    if (texture->GetFormat() == format)
    {
        const qxLockedRect locked = texture->Lock(nullptr, level);
        if (locked.bits != nullptr && locked.pitch >= rowBytes)
        {
            auto* const bits = static_cast<uint8_t*>(locked.bits);
            bool complete = true;
            for (int32_t row = 0; row < rows && complete; ++row)
                complete = stream.ReadFully(bits + static_cast<ptrdiff_t>(row) * locked.pitch, rowBytes);
            texture->Unlock(level);
            return complete;
        }
        if (locked.bits != nullptr)
            texture->Unlock(level);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(rowBytes) * static_cast<size_t>(rows));
    if (!stream.ReadFully(bytes.data(), static_cast<int32_t>(bytes.size())))
        return false;
    texture->Upload({0, 0, width, height}, level, {bytes.data(), rowBytes}, format);
    return true;
}

} // namespace

qxQXTLoader::qxQXTLoader()
{
    extensions.Resize(1);
    extensions[0] = u".QXT";
}

int32_t qxQXTLoader::EngineFormat(uint8_t formatCode)
{
    switch (formatCode)
    {
    case 0:
        return qxFormatA8R8G8B8;
    case 5:
        return qxFormatR8G8B8;
    case 8:
        return qxFormatDXT1;
    case 9:
        return qxFormatDXT3;
    case 10:
        return qxFormatDXT5;
    default:
        return -1;
    }
}

int32_t qxQXTLoader::LevelBytes(int32_t format, int32_t width, int32_t height)
{
    // At most 8192 x 8192 x 4 bytes, so the product fits.
    return GetUploadPitch(format, width) * GetUploadRows(format, height);
}

qxTexture* qxQXTLoader::Load(const qxString& path, qxVideoDevice& device)
{
    const std::unique_ptr<qxStream> stream = OpenFile(path);
    return LoadFromStream(*stream, path, device);
}

qxTexture* qxQXTLoader::LoadFromStream(qxStream& stream, const qxString& path, qxVideoDevice& device)
{
    // The header alone is 44 bytes: anything shorter cannot hold its fields.
    char magic[3] = {};
    if (stream.GetSize() < kHeaderBytes || !stream.ReadFully(magic, 3) || std::memcmp(magic, "QX2", 3) != 0)
    {
        LogPrint("%s is not a valid texture", path);
        return nullptr;
    }
    qxQXTHeader header;
    if (!ReadHeader(stream, header) || header.version != 2)
    {
        LogPrint("%s is not a valid texture", path);
        return nullptr;
    }
    if (header.frameCount != 1)
    {
        LogWarning("Multiframe texture %s is not supported", path);
        return nullptr;
    }
    const int32_t format = EngineFormat(header.formatCode);
    if (format < 0)
        return nullptr;
    if (!SideInRange(header.imageWidth) || !SideInRange(header.imageHeight) || !SideInRange(header.levelWidth) ||
        !SideInRange(header.levelHeight) || header.levelCount < 1 ||
        header.levelCount > ChainLength(header.levelWidth, header.levelHeight))
    {
        LogPrint("%s is not a valid texture", path);
        return nullptr;
    }

    // The whole chain must be in the file before the device is asked for a texture of that size: a short
    // file claiming a large texture costs nothing then.
    int64_t chainBytes = 0;
    for (int32_t level = 0; level < header.levelCount; ++level)
    {
        chainBytes +=
            4 + (level > 0 ? 8 : 0) +
            LevelBytes(format, std::max(1, header.levelWidth >> level), std::max(1, header.levelHeight >> level));
    }
    if (chainBytes > static_cast<int64_t>(stream.GetSize()) - stream.Tell())
    {
        LogPrint("%s is not a valid texture", path);
        return nullptr;
    }

    qxTextureDesc desc;
    desc.format = format;
    desc.kind = qxTexture2D;
    desc.imageWidth = header.imageWidth;
    desc.imageHeight = header.imageHeight;
    desc.surfaceWidth = header.levelWidth;
    desc.surfaceHeight = header.levelHeight;
    desc.levels = header.levelCount;
    std::unique_ptr<qxTexture> texture(device.CreateTexture(desc));
    if (texture == nullptr)
        return nullptr;
    texture->SetName(path);
    texture->SetLodBias(header.lod);
    if (!IsPowerOfTwo(header.levelWidth) || !IsPowerOfTwo(header.levelHeight))
    {
        texture->SetAddressU(qxAddressClamp);
        texture->SetAddressV(qxAddressClamp);
        texture->SetMipmapping(false);
    }

    for (int32_t level = 0; level < header.levelCount; ++level)
    {
        int32_t width = header.levelWidth;
        int32_t height = header.levelHeight;
        if (level > 0)
        {
            width = stream.ReadInt();
            height = stream.ReadInt();
        }
        // Each level must be the one the device made from level 0, and its byte count exactly that level's
        // size: either differing would copy past the level's memory.
        const bool sizeMatches =
            width == std::max(1, header.levelWidth >> level) && height == std::max(1, header.levelHeight >> level);
        const int32_t bytes = stream.ReadInt();
        const int32_t remaining = stream.GetSize() - stream.Tell();
        if (stream.Failed() || !sizeMatches || bytes != LevelBytes(format, width, height) || bytes > remaining ||
            !ReadLevel(stream, texture.get(), format, level, width, height))
        {
            LogPrint("%s is not a valid texture", path);
            return nullptr;
        }
    }
    return texture.release();
}

void InstallTextureLoaders(qxTextureFactory& factory)
{
    factory.ClearDecoders();
    factory.AddDecoder(std::make_unique<qxQXTLoader>());
}

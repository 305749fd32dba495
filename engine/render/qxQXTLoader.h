// qxQXTLoader: the loader of the program's own texture files (.QXT): one frame, its mip levels stored in one
// of five pixel formats, made into a texture of the video device.
#pragma once

#include "core/qxTextureLoader.h"

#include <cstdint>

class qxStream;

// The texture file's header as stored; offsets in bytes from the start of the file.
struct qxQXTHeader
{
    int32_t version = 0;    // 3, must be 2
    int32_t frameCount = 0; // 7, must be 1
    float lod = 0.0f;       // 11
    int32_t imageWidth = 0; // 19
    int32_t imageHeight = 0;
    uint8_t formatCode = 0;  // 31
    int32_t levelCount = 0;  // 32
    int32_t levelWidth = 0;  // 36
    int32_t levelHeight = 0; // 40
};

class qxQXTLoader : public qxTextureLoader
{
  public:
    qxQXTLoader();

    qxTexture* Load(const qxString& path, qxVideoDevice& device) override;

    // The texture of a file's bytes, or null with the loader's message; `path` names it in messages.
    static qxTexture* LoadFromStream(qxStream& stream, const qxString& path, qxVideoDevice& device);
    // The engine format of a file's format code, or -1 for a code no texture is made from.
    static int32_t EngineFormat(uint8_t formatCode);
    // Bytes of one level of that engine format and size, rows of 4x4 blocks for the block formats (a level
    // narrower than a block still stores whole blocks).
    static int32_t LevelBytes(int32_t format, int32_t width, int32_t height);

    // Larger sides are not textures any card of the program's era made, and a file claiming them is damaged.
    static constexpr int32_t kMaxSide = 8192;
    // The whole chain down to 1 x 1 of the largest side.
    static constexpr int32_t kMaxLevels = 14;
    static constexpr int32_t kHeaderBytes = 44;
};

// The factory's loaders become the .QXT loader (whatever it held before goes).
void InstallTextureLoaders(qxTextureFactory& factory);

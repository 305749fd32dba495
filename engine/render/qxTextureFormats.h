// Texture formats: the engine's numbering, the device numbering that material and texture files speak
// (Direct3D 9's), the fallback chains tried when the card lacks a format, upload pitches, and the pixel
// converter that feeds a texture whose chosen format differs from its source.
#pragma once

#include "core/qxVideoTypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Device formats (Direct3D 9 numbering; the block formats are their four-character codes).
enum : int32_t
{
    qxD3DUnknown = 0,
    qxD3DR8G8B8 = 20,
    qxD3DA8R8G8B8 = 21,
    qxD3DX8R8G8B8 = 22,
    qxD3DR5G6B5 = 23,
    qxD3DA4R4G4B4 = 26,
    qxD3DA8 = 28,
    qxD3DL8 = 50,
    qxD3DD32 = 71,
    qxD3DD24S8 = 75,
    qxD3DD16 = 80,
    qxD3DL16 = 81,
    qxD3DR16F = 111,
    qxD3DA16B16G16R16F = 113,
    qxD3DR32F = 114,
    qxD3DA32B32G32R32F = 116,
    qxD3DDXT1 = 0x31545844,
    qxD3DDXT3 = 0x33545844,
    qxD3DDXT5 = 0x35545844,
};

// Usages and resource types of the format checks.
enum : int32_t
{
    qxUsageRenderTarget = 0x1,
    qxUsageDepthStencil = 0x2,
    qxUsageWriteOnly = 0x8,
    qxUsageSoftwareProcessing = 0x10,
    qxUsageDynamic = 0x200,
    qxUsageAutoGenMipmap = 0x400,

    qxResourceSurface = 1,
    qxResourceVolume = 2,
    qxResourceTexture = 3,
    qxResourceVolumeTexture = 4,
    qxResourceCubeTexture = 5,

    qxPoolDefault = 0,
    qxPoolManaged = 1,
    qxPoolSystemMemory = 2,
};

int32_t ToD3DFormat(int32_t engineFormat);
// 13 (unknown) for a device format the engine does not list.
int32_t FromD3DFormat(int32_t d3dFormat);
bool IsDepthFormat(int32_t d3dFormat);
bool IsBlockFormat(int32_t d3dFormat);

// Bytes of one row of a level `width` texels wide in the engine format: whole 4x4 blocks for the block
// formats, so a level narrower than a block still has one.
int32_t GetUploadPitch(int32_t engineFormat, int32_t width);
// Rows of an upload: rows of blocks for the block formats.
int32_t GetUploadRows(int32_t engineFormat, int32_t height);

// The device formats tried, in order, for a requested device format (empty when it has no chain).
std::span<const int32_t> GetFormatChain(int32_t d3dFormat);
std::span<const int32_t> GetDepthChain(int32_t d3dFormat);
// The first format of the chain the predicate accepts, or unknown.
int32_t ChooseFromChain(std::span<const int32_t> chain, const std::function<bool(int32_t)>& supported);

// Converts a rectangle of pixels of an engine format (0 to 6) to A8R8G8B8 words, rows top first. False for
// a format it cannot read.
bool DecodeToArgb(int32_t engineFormat, const void* bits, int32_t pitch, int32_t width, int32_t height,
                  std::vector<uint32_t>& out);
// Resamples A8R8G8B8 pixels to another size with a tent (triangle) filter.
std::vector<uint32_t> ResampleArgb(const std::vector<uint32_t>& source, int32_t width, int32_t height, int32_t newWidth,
                                   int32_t newHeight);

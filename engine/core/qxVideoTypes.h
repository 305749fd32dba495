// Records handed across the video device interface: texture requests, vertex elements, display modes,
// index and vertex ranges, lock results and the per-frame statistics.
#pragma once

#include <cstddef>
#include <cstdint>

// Engine texture formats, the numbering every texture record and file uses.
enum qxTextureFormat : int32_t
{
    qxFormatA8R8G8B8 = 0,
    qxFormatX8R8G8B8 = 1,
    qxFormatR8G8B8 = 2,
    qxFormatA8 = 3,
    qxFormatDXT1 = 4,
    qxFormatDXT3 = 5,
    qxFormatDXT5 = 6,
    qxFormatR32F = 7,
    qxFormatA16B16G16R16F = 8,
    qxFormatA32B32G32R32F = 9,
    qxFormatD32 = 10,
    qxFormatD24S8 = 11,
    qxFormatD16 = 12,
    qxFormatUnknown = 13,
};

// Bits per texel for an upload's source pitch (bits x width / 8); for the block formats the byte length of
// one row of 4x4 blocks. 0 for the float and depth formats, which are never uploaded from files.
int32_t GetFormatBits(int32_t format);

// Texture kinds: what a qxTexture handle stands for.
enum qxTextureKind : int32_t
{
    qxTexture2D = 0,
    qxTextureCube = 1,
    qxTextureVolume = 2,
    qxTextureCubeFace = 3,
    qxTextureVolumeSlice = 4,
    qxTextureSurface = 5,
};

// A creation request. A cube uses imageWidth as its edge; a volume uses surfaceWidth as its depth; a render
// surface uses the image size, the format and `dynamic` as its lockable flag.
struct qxTextureDesc
{
    int32_t format = qxFormatA8R8G8B8;
    int32_t kind = qxTexture2D;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    int32_t levels = 1;
    bool dynamic = false;
    bool renderTarget = false;
    bool generateMipmaps = false;
};

// One vertex element as the device numbers them: type 1 two floats, 2 three floats, 4 a 32-bit colour;
// usage 0 position, 5 texture coordinate, 10 colour. Lists carry no end marker: the device appends one.
struct qxVertexElement
{
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = 0;
    uint8_t method = 0;
    uint8_t usage = 0;
    uint8_t usageIndex = 0;

    friend bool operator==(const qxVertexElement&, const qxVertexElement&) = default;
};

static_assert(sizeof(qxVertexElement) == 8 && offsetof(qxVertexElement, usageIndex) == 7);

struct qxDisplayMode
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};

// {first, count} of indices or vertices.
struct qxRange
{
    int32_t first = 0;
    int32_t count = 0;
};

// Primitive types, numbered as the material files and the draw calls give them.
enum qxPrimitiveType : int32_t
{
    qxPointList = 1,
    qxLineList = 2,
    qxLineStrip = 3,
    qxTriangleList = 4,
    qxTriangleStrip = 5,
    qxTriangleFan = 6,
};

// Primitives drawn from n elements; 0 for an unknown type (nothing is drawn then).
int32_t PrimitiveCount(int32_t type, int32_t elements);

// Clear flags.
enum : uint32_t
{
    qxClearTarget = 1,
    qxClearDepth = 2,
    qxClearStencil = 4,
};

// Capability flags of the device.
enum : uint32_t
{
    qxCapsHardwareVertexShaders = 1,
    qxCapsHardwareTransform = 2,
    qxCapsWireframe = 4,
    // Render targets with a depth surface of their own that can be drawn into and then sampled as a texture:
    // what the car lights' shadow map needs (the Video page offers the car-light option only with it).
    qxCapsRenderTargetDepth = 8,
};

// Lock flags of buffers.
enum : uint32_t
{
    qxLockDiscard = 1,
    qxLockNoOverwrite = 2,
    qxLockRead = 4,
};

// A locked texture level: its memory and the byte distance between rows.
struct qxLockedRect
{
    void* bits = nullptr;
    int32_t pitch = 0;
};

// Counters of one frame, zeroed when the scene begins; the engine's overlays draw them.
struct qxFrameStats
{
    int32_t constantsUploaded = 0;
    int32_t constantsSkippedOther = 0; // a second skip count that only some devices keep
    int32_t constantsSkipped = 0;
    int32_t drawCalls = 0;
    int32_t primitives = 0;
    int32_t vertices = 0;
    int32_t textureBinds = 0;
};

// Texture formats: the two numberings, fallback chains, upload pitches and the pixel converter.
#include "render/qxRecordingVideoBackend.h"
#include "render/qxTextureFormats.h"

#include <gtest/gtest.h>

#include <array>

// Pins the format helpers to literal results, so a change in a table or in rounding shows as a
// changed number. Engine format numbers and Direct3D ones are separate sets: the chains and the
// backend take Direct3D numbers, while the upload pitches and the pixel converter take engine
// ones. Only the backend test works on an object with state, and it reads back that object's call
// log.
TEST(qxTextureFormatsTest, EngineAndDeviceNumberingsRoundTrip)
{
    for (int32_t format = 0; format <= 12; ++format)
        EXPECT_EQ(FromD3DFormat(ToD3DFormat(format)), format);
    EXPECT_EQ(ToD3DFormat(13), qxD3DUnknown);
    EXPECT_EQ(ToD3DFormat(-1), qxD3DUnknown);
    EXPECT_EQ(FromD3DFormat(qxD3DL8), qxFormatUnknown);
    EXPECT_EQ(ToD3DFormat(qxFormatDXT5), qxD3DDXT5);
}

TEST(qxTextureFormatsTest, ChainsTakeTheFirstSupportedFormat)
{
    // A card that supports everything except one format, which forces the walk past that entry of
    // the chain.
    const auto allBut = [](int32_t missing) { return [missing](int32_t f) { return f != missing; }; };
    EXPECT_EQ(ChooseFromChain(GetFormatChain(qxD3DR8G8B8), allBut(qxD3DR8G8B8)), qxD3DX8R8G8B8);
    // Alpha-only requests keep their alpha where the card has A8.
    EXPECT_EQ(ChooseFromChain(GetFormatChain(qxD3DA8), allBut(0)), qxD3DA8);
    EXPECT_EQ(ChooseFromChain(GetFormatChain(qxD3DA8), allBut(qxD3DA8)), qxD3DL8);
    EXPECT_EQ(ChooseFromChain(GetDepthChain(qxD3DD32), allBut(qxD3DD32)), qxD3DD24S8);
    EXPECT_EQ(ChooseFromChain(GetFormatChain(qxD3DR32F), [](int32_t f) { return f == qxD3DA8R8G8B8; }), qxD3DA8R8G8B8);
    EXPECT_EQ(ChooseFromChain(GetFormatChain(qxD3DDXT1), [](int32_t) { return false; }), qxD3DUnknown);
    EXPECT_TRUE(GetDepthChain(qxD3DA8R8G8B8).empty());
}

TEST(qxTextureFormatsTest, UploadPitchesCountWholeBlocks)
{
    struct Case
    {
        int32_t format;
        int32_t width;
        int32_t pitch;
    };
    // A DXT1 block covers 4 texels across in 8 bytes, a DXT3 or DXT5 block in 16: 64 texels are 16
    // blocks, so 128 or 256 bytes. Plain rows are packed without alignment, so 5 texels of 3 bytes
    // give 15, not 16.
    const std::array<Case, 7> cases{{
        {qxFormatDXT1, 64, 128},
        {qxFormatDXT5, 64, 256},
        {qxFormatDXT1, 2, 8}, // narrower than a block: still one block
        {qxFormatDXT3, 1, 16},
        {qxFormatA8R8G8B8, 3, 12},
        {qxFormatR8G8B8, 5, 15},
        {qxFormatA8, 7, 7},
    }};
    for (const Case& c : cases)
        EXPECT_EQ(GetUploadPitch(c.format, c.width), c.pitch) << c.format << " " << c.width;
    EXPECT_EQ(GetUploadRows(qxFormatDXT1, 2), 1);
    EXPECT_EQ(GetUploadRows(qxFormatR8G8B8, 2), 2);
}

TEST(qxTextureFormatsTest, DecodesPlainAndBlockPixels)
{
    std::vector<uint32_t> out;
    const std::array<uint8_t, 6> bgr{0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    ASSERT_TRUE(DecodeToArgb(qxFormatR8G8B8, bgr.data(), 6, 2, 1, out));
    // Source bytes run blue, green, red, and the missing alpha is filled with 0xFF.
    EXPECT_EQ(out, (std::vector<uint32_t>{0xFF302010u, 0xFF605040u}));

    // DXT1 with c0 <= c1: index 3 is transparent black, as Direct3D decodes it.
    const std::array<uint8_t, 8> block{0x00, 0x00, 0xFF, 0xFF, 0b11100100, 0, 0, 0};
    ASSERT_TRUE(DecodeToArgb(qxFormatDXT1, block.data(), 8, 4, 4, out));
    // Indices are read from the low bits up, so 0b11100100 gives the first four texels indices 0,
    // 1, 2 and 3.
    EXPECT_EQ(out[0], 0xFF000000u);
    EXPECT_EQ(out[1], 0xFFFFFFFFu);
    // Index 2 is the mean of black and white: 255 / 2, cut to 127.
    EXPECT_EQ(out[2], 0xFF7F7F7Fu);
    EXPECT_EQ(out[3], 0x00000000u);

    // DXT5 alpha: endpoints 255 and 0, index 1 picks the second endpoint.
    std::array<uint8_t, 16> dxt5{255, 0, 0b001, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    ASSERT_TRUE(DecodeToArgb(qxFormatDXT5, dxt5.data(), 16, 4, 4, out));
    EXPECT_EQ(out[0] >> 24, 0u);
    // The next three index bits are 0, which picks the first endpoint, 255.
    EXPECT_EQ(out[1] >> 24, 255u);
    EXPECT_FALSE(DecodeToArgb(qxFormatR32F, dxt5.data(), 16, 1, 1, out));
}

TEST(qxTextureFormatsTest, ResamplingKeepsFlatColoursAndAverages)
{
    const std::vector<uint32_t> flat(16, 0x80402010u);
    EXPECT_EQ(ResampleArgb(flat, 4, 4, 2, 2), std::vector<uint32_t>(4, 0x80402010u));
    const std::vector<uint32_t> pair{0x00000000u, 0x00FEFEFEu};
    EXPECT_EQ(ResampleArgb(pair, 2, 1, 1, 1), std::vector<uint32_t>{0x007F7F7Fu});
}

TEST(qxTextureFormatsTest, RecordingBackendChoosesFromItsTable)
{
    qxRecordingVideoBackend backend;
    backend.SetUnsupported(qxD3DR8G8B8);
    EXPECT_EQ(backend.ChooseTextureFormat(qxD3DR8G8B8, 0, qxResourceTexture), qxD3DX8R8G8B8);
    // Each format tried leaves one entry, and the walk stops at the first that passes, so 22 is
    // the last.
    EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"CheckFormat 0 3 20", "CheckFormat 0 3 22"}));
    const std::array<float, 4> value{1, 2, 3, 4};
    backend.SetVertexConstants(255, 2, nullptr, value.data(), 16);
    backend.SetVertexConstants(255, 1, nullptr, value.data(), 16);
    EXPECT_EQ(backend.VertexConstants()[255 * 4 + 3], 4.0f);
}

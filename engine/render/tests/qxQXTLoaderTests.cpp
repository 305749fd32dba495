// The .QXT loader and the device's texture cache: every format code, level layout and pitch, the NPOT rule,
// the fallback upload, damaged files, and the sharing and lifetime of handles.
#include "base/qxMemoryStream.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "render/qxQXTLoader.h"
#include "render/qxTextureFormats.h"
#include "render/tests/qxTestTextureDevice.h"
#include "tools/SampleBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{

// Level bytes counting up from a seed, so a misplaced row shows.
std::vector<uint8_t> Pattern(int32_t size, uint8_t seed)
{
    // Values wrap at 256. The step of 7 is odd, so a value comes back only after 256 bytes: seed
    // 31 gives 31, 38, 45 and so on, and neighbouring rows of the small test images differ.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// Builds a file description whose picture size equals its surface size, with each level filled to
// exactly the byte count the loader expects for the format. Tests that need a mismatch change the
// fields afterwards.
SampleQxtImage Image(uint8_t code, int32_t width, int32_t height, int32_t levels)
{
    SampleQxtImage image;
    image.formatCode = code;
    image.width = image.imageWidth = width;
    image.height = image.imageHeight = height;
    const int32_t format = qxQXTLoader::EngineFormat(code);
    for (int32_t level = 0; level < levels; ++level)
    {
        // Each level halves the one before, and the shorter side stays at 1 once it gets there:
        // 16x8 with five levels gives 16x8, 8x4, 4x2, 2x1 and 1x1. Without the lower bound the
        // last height would be 0.
        const int32_t w = std::max(1, width >> level);
        const int32_t h = std::max(1, height >> level);
        // Seeds 0, 31, 62 and so on make levels start with different bytes, so data stored under
        // the wrong level shows too.
        image.levels.push_back(Pattern(qxQXTLoader::LevelBytes(format, w, h), static_cast<uint8_t>(level * 31)));
    }
    return image;
}

// The cast is unchecked, so the device passed in must be one that makes qxTestTexture objects. A
// refused file comes back as null and stays null through the cast. The caller owns the result,
// while the stream ends with this call.
std::unique_ptr<qxTestTexture> Load(qxVideoDevice& device, const std::vector<uint8_t>& bytes)
{
    qxMemoryStream stream(u"T.QXT", bytes);
    return std::unique_ptr<qxTestTexture>(
        static_cast<qxTestTexture*>(qxQXTLoader::LoadFromStream(stream, u"T.QXT", device)));
}

// Copies bytes instead of writing through an int pointer because the header has fields at odd
// offsets such as 3 and 7. The value goes in with the machine's own byte order, and offset + 4
// must lie inside the vector.
void WriteInt(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

TEST(QXTLoader, EveryFormatCodeLoadsEachLevelRowByRow)
{
    struct Case
    {
        uint8_t code;
        int32_t format;
        int32_t width, height, levels;
    };
    const Case cases[] = {
        {0, qxFormatA8R8G8B8, 8, 4, 4}, {5, qxFormatR8G8B8, 6, 3, 1}, // NPOT, packed rows of 18 bytes
        {8, qxFormatDXT1, 16, 8, 5},                                  // the last levels are narrower than a block
        {9, qxFormatDXT3, 8, 8, 4},     {10, qxFormatDXT5, 4, 16, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        qxTestTextureDevice device;
        const SampleQxtImage image = Image(c.code, c.width, c.height, c.levels);
        const auto texture = Load(device, SampleQxt(image));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetFormat(), c.format);
        EXPECT_EQ(texture->GetLevelCount(), c.levels);
        EXPECT_EQ(texture->GetName(), qxString(u"T.QXT"));
        for (int32_t level = 0; level < c.levels; ++level)
        {
            // The file packs its rows back to back, so its row offset is row * rowBytes, while the
            // texture's row offset uses the device's own pitch. For DXT formats a row here is a
            // row of blocks, which is why the row count also comes from the format.
            const int32_t rowBytes = GetUploadPitch(c.format, std::max(1, c.width >> level));
            const int32_t rows = GetUploadRows(c.format, std::max(1, c.height >> level));
            const std::vector<uint8_t>& stored = texture->Data().levels[static_cast<size_t>(level)];
            const int32_t pitch = texture->Data().pitches[static_cast<size_t>(level)];
            const std::vector<uint8_t>& file = image.levels[static_cast<size_t>(level)];
            for (int32_t row = 0; row < rows; ++row)
            {
                ASSERT_EQ(0, std::memcmp(stored.data() + row * pitch, file.data() + row * rowBytes,
                                         static_cast<size_t>(rowBytes)))
                    << "level " << level << " row " << row;
                // Padding between rows must still hold 0xEE, which shows that the loader copies
                // rowBytes per row and not a whole pitch. The index stays in the padding only
                // while the pitch is larger than rowBytes; with equal values it would land on the
                // next row.
                EXPECT_EQ(stored[static_cast<size_t>(row * pitch + rowBytes)], 0xEE) << "nothing past the row";
            }
        }
        // Without a fallback format the levels are written straight into the texture, and the
        // upload path stays unused.
        EXPECT_TRUE(texture->Data().uploads.empty());
    }
}

TEST(QXTLoader, HeaderSizesFormatAndLodReachTheDevice)
{
    qxTestTextureDevice device;
    SampleQxtImage image = Image(5, 64, 32, 2);
    // The picture size is made smaller than the 64x32 surface, so a loader that mixed up the two
    // pairs of header fields would fail the checks below.
    image.imageWidth = 60;
    image.imageHeight = 30;
    image.lod = 2.0f;
    const auto texture = Load(device, SampleQxt(image));
    ASSERT_NE(texture, nullptr);
    const qxTextureDesc& desc = texture->Data().desc;
    EXPECT_EQ(desc.format, qxFormatR8G8B8);
    EXPECT_EQ(desc.kind, qxTexture2D);
    EXPECT_EQ(desc.imageWidth, 60);
    EXPECT_EQ(desc.imageHeight, 30);
    EXPECT_EQ(desc.surfaceWidth, 64);
    EXPECT_EQ(desc.surfaceHeight, 32);
    EXPECT_EQ(desc.levels, 2);
    EXPECT_FALSE(desc.dynamic || desc.renderTarget || desc.generateMipmaps);
    // The file's value is not passed on as it stands: 2.0 in the header arrives as a bias of 0.5.
    EXPECT_FLOAT_EQ(texture->LodBias(), 0.5f);
}

TEST(QXTLoader, NonPowerOfTwoLevelZeroClampsAndDropsMipmaps)
{
    struct Case
    {
        int32_t width, height;
        bool clamped;
    };
    // A side of 1 counts as a power of two, so 64x1 still wraps. One odd side is enough to clamp
    // both axes: 64x3 clamps U as well, although its width is a power of two.
    for (const Case& c : {Case{100, 64, true}, Case{128, 64, false}, Case{64, 1, false}, Case{64, 3, true}})
    {
        // Packs both sizes into one number for the failure message: 100x64 shows as 100064.
        SCOPED_TRACE(c.width * 1000 + c.height);
        qxTestTextureDevice device;
        const auto texture = Load(device, SampleQxt(Image(0, c.width, c.height, 1)));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->AddressU(), c.clamped ? qxAddressClamp : qxAddressWrap);
        EXPECT_EQ(texture->AddressV(), c.clamped ? qxAddressClamp : qxAddressWrap);
        EXPECT_EQ(texture->MipFilter(), c.clamped ? qxFilterNone : qxFilterLinear);
    }
}

TEST(QXTLoader, FallbackFormatUploadsThroughTheConverter)
{
    qxTestTextureDevice device;
    // With this set, the DXT1 levels have to arrive as uploads still marked with their source
    // format, instead of being written directly as in the row-by-row test.
    device.fallbackFormat = qxFormatA8R8G8B8;
    const SampleQxtImage image = Image(8, 8, 8, 4);
    const auto texture = Load(device, SampleQxt(image));
    ASSERT_NE(texture, nullptr);
    const auto& uploads = texture->Data().uploads;
    ASSERT_EQ(uploads.size(), 4u);
    for (int32_t level = 0; level < 4; ++level)
    {
        const auto& upload = uploads[static_cast<size_t>(level)];
        // The sides run 8, 4, 2, 1. The rectangle keeps the true size even below a block's width
        // of 4, while the pitch stays at one block: 16 for the first level, then 8 for the other
        // three.
        const int32_t side = std::max(1, 8 >> level);
        EXPECT_EQ(upload.level, level);
        EXPECT_EQ(upload.sourceFormat, qxFormatDXT1);
        EXPECT_EQ(upload.rect.right, side);
        EXPECT_EQ(upload.rect.bottom, side);
        // Block rows: a level narrower than a block still has one 8-byte block per row.
        EXPECT_EQ(upload.pitch, std::max(8, side * 2));
        // Compares over the shorter of the two buffers, so the check never reads past the end of
        // either.
        EXPECT_EQ(0, std::memcmp(upload.bytes.data(), image.levels[static_cast<size_t>(level)].data(),
                                 std::min(upload.bytes.size(), image.levels[static_cast<size_t>(level)].size())));
    }
}

TEST(QXTLoader, DamagedFilesAreRefusedWithTheirMessage)
{
    // An 8x8 image with its complete chain of 8, 4, 2 and 1. Most cases below are this file with
    // one field changed, so a refusal can be put down to that field.
    const std::vector<uint8_t> good = SampleQxt(Image(0, 8, 8, 4));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;   // null: no message
        bool inLevels = false; // found only while reading the levels, after the texture was made
    };
    std::vector<Case> cases;
    cases.push_back({"nine bytes", {'Q', 'X', '2', 2, 0, 0, 0, 1, 0}, "T.QXT is not a valid texture"});
    cases.push_back({"shorter than the header", {good.begin(), good.begin() + 43}, "T.QXT is not a valid texture"});
    // Works on a fresh copy each time, so damage from one case does not carry over into the next.
    auto patched = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> bytes = good;
        WriteInt(bytes, offset, value);
        return bytes;
    };
    // The magic is changed one byte at a time by hand, since a four-byte write at offset 2 would
    // run on into the version that starts at 3.
    std::vector<uint8_t> magic = good;
    magic[2] = '3';
    cases.push_back({"magic", magic, "T.QXT is not a valid texture"});
    cases.push_back({"version", patched(3, 3), "T.QXT is not a valid texture"});
    cases.push_back({"two frames", patched(7, 2), "Multiframe texture T.QXT is not supported"});
    std::vector<uint8_t> code = good;
    // The format code is a single byte directly before the level count at 32. A four-byte write
    // here would damage that count too, and the case would no longer test the code alone.
    code[31] = 7;
    // This is the one refusal that is silent: the loader returns null and the log must stay empty.
    cases.push_back({"unknown format code", code, nullptr});
    cases.push_back({"huge width", patched(36, 1 << 20), "T.QXT is not a valid texture"});
    cases.push_back({"negative height", patched(40, -8), "T.QXT is not a valid texture"});
    // A count this large must be turned down before anything is made or looped over. The next case
    // marks the exact limit: 8x8 has four levels, so five is already too many.
    cases.push_back({"endless level count", patched(32, 0x7FFFFFFF), "T.QXT is not a valid texture"});
    cases.push_back({"more levels than the chain", patched(32, 5), "T.QXT is not a valid texture"});
    // Level 0 needs 8 * 8 * 4 = 256 bytes. This case claims 320 and the next one 16, so the stated
    // count has to match the level exactly in both directions.
    cases.push_back(
        {"byte count larger than the level", patched(44, 8 * 8 * 4 + 64), "T.QXT is not a valid texture", true});
    cases.push_back({"byte count smaller than the level", patched(44, 16), "T.QXT is not a valid texture", true});
    // The byte count at 44 takes 4 bytes and level 0 takes 256, so level 1 starts at 304 with its
    // width. That should be 4 for the second level of an 8x8 image, and 64 contradicts it.
    cases.push_back({"level 1 wider than the chain", patched(44 + 4 + 256, 64), "T.QXT is not a valid texture", true});
    // Both this case and the next expect that no texture was made, so the file's length is held
    // against the sizes in the header first. At 4096x8, level 0 alone would need 131072 bytes, far
    // more than this file holds.
    cases.push_back({"truncated in a level", {good.begin(), good.end() - 5}, "T.QXT is not a valid texture"});
    cases.push_back({"large texture in a short file", patched(36, 4096), "T.QXT is not a valid texture"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new device and a new log for each case, so both counts start from zero.
        qxTestTextureDevice device;
        qxLogCapture log;
        EXPECT_EQ(Load(device, c.bytes), nullptr);
        // When the damage is found while reading the levels, one texture has already been made.
        // The caller still gets null and has no pointer to free, so disposing of that texture is
        // up to the loader.
        EXPECT_EQ(device.created, c.inLevels ? 1 : 0) << "refused before any texture is made";
        if (c.message != nullptr)
            EXPECT_EQ(log.Count(c.message), 1);
        else
            EXPECT_TRUE(log.Lines().empty());
    }
}

// The device's cache over the texture factory: files found in "Textures", decoded by the registered loader.
class TextureCacheTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        InstallTextureLoaders(m_device.GetResources().textures);
        m_device.GetResources().textures.AddSearchFolder(u"Textures");
        MountGameFolder();
        m_folder.Write("Textures/Wall.QXT", SampleQxt(Image(5, 16, 16, 5)));
        // Apart from its frame count this image is valid, so the frame count alone makes the
        // loader refuse it. The lambda is called on the spot to produce the bytes.
        m_folder.Write("Textures/Frames.QXT", [] {
            SampleQxtImage image = Image(5, 4, 4, 1);
            image.frames = 2;
            return SampleQxt(image);
        }());
    }

    // Declared before the device, so it is destroyed after it and the folder outlasts the
    // textures' owner.
    qxTestFolder m_folder;
    qxTestTextureDevice m_device;
};

TEST_F(TextureCacheTest, HandlesOfOneFileShareOneTextureWithTheirOwnSamplers)
{
    // Each call returns a new handle that the caller must delete. Handles of one file differ as
    // objects but refer to the same data, so the second request makes no new texture.
    auto* const first = static_cast<qxTestTexture*>(m_device.GetTexture(u"Wall.QXT"));
    auto* const second = static_cast<qxTestTexture*>(m_device.GetTexture(u"Wall.QXT"));
    EXPECT_NE(first, second);
    EXPECT_EQ(&first->Data(), &second->Data());
    EXPECT_EQ(m_device.created, 1);
    // A file that was found is named by its resolved path in upper case, whatever spelling was
    // asked for.
    EXPECT_EQ(first->GetName(), qxString(u"TEXTURES\\WALL.QXT"));
    EXPECT_EQ(second->GetName(), first->GetName());
    // Sampler settings belong to the handle and not to the shared data, so one user's clamping
    // must not reach another's.
    first->SetAddressU(qxAddressClamp);
    EXPECT_EQ(second->AddressU(), qxAddressWrap);

    // The order of these deletes is the test. While second is alive the data stays, so third is
    // served without a new texture. Once both are gone the data goes too, and the next request has
    // to create it again.
    delete first;
    auto* const third = m_device.GetTexture(u"Wall.QXT");
    EXPECT_EQ(m_device.created, 1) << "one handle still holds the file";
    delete second;
    delete third;
    delete m_device.GetTexture(u"Wall.QXT");
    EXPECT_EQ(m_device.created, 2) << "the last handle gone, the file is read again";
}

TEST_F(TextureCacheTest, MissingDamagedAndMultiframeFilesGiveTheCheckerboard)
{
    qxLogCapture log;
    auto* const missing = static_cast<qxTestTexture*>(m_device.GetTexture(u"Nowhere.QXT"));
    auto* const again = static_cast<qxTestTexture*>(m_device.GetTexture(u"Nowhere.QXT"));
    EXPECT_EQ(&missing->Data(), &again->Data()) << "one checkerboard per missing name";
    EXPECT_EQ(m_device.created, 1);
    // The checkerboard is shared, but the message is not suppressed: two requests give two lines
    // and one texture. The handle also keeps the name as requested, since there is no resolved
    // path to use.
    EXPECT_EQ(log.Count("TextureFactory: Texture ^1Nowhere.QXT^7 not found!"), 2);
    EXPECT_EQ(missing->GetName(), qxString(u"Nowhere.QXT"));

    // Here the file is found and its loader refuses it, so the message carries the resolved path.
    // The result is a checkerboard again and not null.
    auto* const frames = static_cast<qxTestTexture*>(m_device.GetTexture(u"Frames.QXT"));
    EXPECT_EQ(log.Count("Multiframe texture TEXTURES\\FRAMES.QXT is not supported"), 1);
    for (const qxTestTexture* checker : {missing, frames})
    {
        const qxTestTextureData& data = checker->Data();
        EXPECT_EQ(data.format, qxFormatR8G8B8);
        EXPECT_EQ(data.desc.imageWidth, 64);
        ASSERT_EQ(data.uploads.size(), 1u);
        // 64 texels of 3 bytes make a row of 192 bytes without padding. So index 3 is texel (1,
        // 0), 192 is (0, 1) and 195 is (1, 1), and together with index 0 they cover both colours
        // in both directions.
        EXPECT_EQ(data.uploads[0].pitch, 192);
        const std::vector<uint8_t>& texels = data.uploads[0].bytes;
        EXPECT_EQ(texels[0], 0) << "x + y even is black";
        EXPECT_EQ(texels[3], 255) << "x + y odd is white";
        EXPECT_EQ(texels[192], 255);
        EXPECT_EQ(texels[192 + 3], 0);
    }
    delete missing;
    delete again;
    delete frames;
}

} // namespace

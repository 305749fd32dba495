// Streams and writers: the typed reads and writes and their byte layouts, bounded string lengths, short
// reads, the null stream, and files found and created without regard to letter case.
#include "base/qxFileStream.h"
#include "base/qxFileWriter.h"
#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "base/qxNullStream.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Pins down the byte layouts of the readers and writers and what they do with bad input. Reads run
// over literal byte lists wrapped by StreamOf, writes are compared with the bytes a memory writer
// collected, and one test feeds written bytes back to a reader. The file tests create a
// qxTestFolder first, since they open files by relative names with backslashes and differing
// letter case. Failures are expected to show as zeros, empty strings, flags or log lines that the
// caller can check afterwards.
qxMemoryStream StreamOf(const std::vector<uint8_t>& bytes)
{
    return qxMemoryStream(u"test.bin", bytes);
}

TEST(qxStream, NullStreamReadsZerosAndEmptyStrings)
{
    qxNullStream stream(u"Missing.QXW");
    EXPECT_EQ(stream.GetSize(), -1);
    EXPECT_EQ(stream.ReadInt(), 0);
    EXPECT_EQ(stream.ReadString(), qxString());
    EXPECT_EQ(stream.ReadWideString(), qxString());
    EXPECT_EQ(stream.ReadFloat(), 0.0f);
    stream.Seek(10, 0);
    EXPECT_EQ(stream.Tell(), 0);
    // Filled with non-zero values so the test can tell that Read clears the buffer although it
    // reports 0 bytes.
    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), std::vector<uint8_t>(4, 0));
}

TEST(qxStream, TypedReadsAreLittleEndian)
{
    // Split as FE, 01, then 02 80 for the short 0x8002, 78 56 34 12 for the int 0x12345678, and 00
    // 00 C0 3F for 0x3FC00000, which is 1.5f.
    qxMemoryStream stream = StreamOf({0xFE, 0x01, 0x02, 0x80, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0x3F});
    EXPECT_EQ(stream.ReadByte(), 0xFE);
    EXPECT_EQ(stream.ReadByte(), 0x01);
    EXPECT_EQ(stream.ReadShort(), static_cast<int16_t>(0x8002));
    EXPECT_EQ(stream.ReadInt(), 0x12345678);
    EXPECT_EQ(stream.ReadFloat(), 1.5f);
    // Reading exactly up to the end is not a failure; only asking for more than is left sets the
    // flag.
    EXPECT_FALSE(stream.Failed());
}

TEST(qxStream, NarrowStringsSignExtendAndWideStringsKeepUnits)
{
    // Each byte is widened as a signed char: 0xE9 becomes 0xFFE9, while 0x7F keeps its value.
    qxMemoryStream narrow = StreamOf({3, 0, 0, 0, 'a', 0xE9, 0x7F});
    EXPECT_EQ(narrow.ReadString(), qxString(u"a\uFFE9\u007F"));
    // The count of a wide string is in 16-bit units, so 2 stands for four bytes: 61 01 is U+0161
    // and 30 04 is U+0430.
    qxMemoryStream wide = StreamOf({2, 0, 0, 0, 0x61, 0x01, 0x30, 0x04});
    EXPECT_EQ(wide.ReadWideString(), qxString(u"\u0161\u0430"));

    // A count of 0 consumes only the count.
    qxMemoryStream empty = StreamOf({0, 0, 0, 0, 0, 0, 0, 0, 9});
    EXPECT_EQ(empty.ReadString(), qxString());
    EXPECT_EQ(empty.ReadWideString(), qxString());
    EXPECT_EQ(empty.Tell(), 8);
    EXPECT_EQ(empty.ReadByte(), 9);
}

TEST(qxStream, ShortTypedReadIsPaddedWithZeros)
{
    qxMemoryStream stream = StreamOf({0x11, 0x22});
    // Two of the four bytes exist; the missing high ones count as zero, giving 0x00002211.
    EXPECT_EQ(stream.ReadInt(), 0x2211);
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(stream.ReadShort(), 0);
}

struct DamagedCount
{
    std::vector<uint8_t> bytes;
    bool wide;
};

// A length that is negative or runs past the end gives "" and a log line before anything is allocated
// (0x7FFFFFFF would be a 2 GB allocation).
TEST(qxStream, DamagedStringLengthsAreRefused)
{
    // The wide counts also guard the size arithmetic: 0x40000000 units doubled no longer fits a
    // signed 32-bit int, and 0x80000000 doubled wraps to 0 in 32 bits. A check made only on the
    // doubled size could let them through.
    const DamagedCount cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false},   {{0xFF, 0xFF, 0xFF, 0x7F, 'a'}, false},
        {{4, 0, 0, 0, 'a', 'b', 'c'}, false},     {{2, 0, 0, 0, 'a', 0, 'b'}, true},
        {{0x00, 0x00, 0x00, 0x40, 'a', 0}, true}, {{0x00, 0x00, 0x00, 0x80}, true},
    };
    for (const DamagedCount& c : cases)
    {
        // Created anew for each case and before the read, so the expected count of 1 belongs to
        // this case alone.
        qxLogCapture log;
        qxMemoryStream stream = StreamOf(c.bytes);
        const qxString text = c.wide ? stream.ReadWideString() : stream.ReadString();
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_TRUE(stream.Failed());
        EXPECT_EQ(log.Count("damaged string length"), 1);
        EXPECT_EQ(stream.Tell(), 4) << "only the count was consumed";
    }
}

TEST(qxWriter, StringLayouts)
{
    qxMemoryWriter out;
    out.WriteString(u"abc");
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));

    qxMemoryWriter wide;
    wide.WriteWideString(u"abc");
    EXPECT_EQ(wide.Bytes(), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0}));

    // Counts shorter than the text cut it; longer ones pad with zeros instead of reading past the text.
    qxMemoryWriter counted;
    counted.WriteString(u"abc", 2);
    counted.WriteString(u"ab", 4);
    counted.WriteWideString(u"a", 2);
    // An empty string is written as its count alone, four zero bytes.
    counted.WriteString(qxString());
    EXPECT_EQ(counted.Bytes(), (std::vector<uint8_t>{2, 0, 0, 0, 'a', 'b', 4, 0, 0, 0, 'a', 'b', 0,
                                                     0, 2, 0, 0, 0,   'a', 0, 0, 0, 0, 0,   0,   0}));
}

TEST(qxWriter, RoundTripThroughTheReader)
{
    qxMemoryWriter out;
    out.WriteByte(0xAB);
    out.WriteShort(-2);
    out.WriteInt(-123456);
    out.WriteFloat(-0.25f);
    // Only the low 32 bits are stored, so the leading 1 is lost and 0x23456789 is read back.
    out.WriteLow32(0x1'2345'6789LL);
    out.WriteString(u"caf\u00E9 \uFFE9");
    out.WriteWideString(u"\u0161\U0001F600");

    qxMemoryStream in = StreamOf(out.Bytes());
    EXPECT_EQ(in.ReadByte(), 0xAB);
    EXPECT_EQ(in.ReadShort(), -2);
    EXPECT_EQ(in.ReadInt(), -123456);
    EXPECT_EQ(in.ReadFloat(), -0.25f);
    EXPECT_EQ(in.ReadInt(), 0x23456789);
    // Narrow strings keep the low 8 bits: U+00E9 and 0xFFE9 are the same byte and both read back as 0xFFE9.
    EXPECT_EQ(in.ReadString(), qxString(u"caf\uFFE9 \uFFE9"));
    EXPECT_EQ(in.ReadWideString(), qxString(u"\u0161\U0001F600"));
    EXPECT_FALSE(in.Failed());
    // Both ends agree on every size: the reads used up exactly what the writes produced.
    EXPECT_EQ(in.Tell(), in.GetSize());
}

TEST(qxFileStream, ReadsSeeksAndMeasures)
{
    qxTestFolder folder;
    folder.Write("Maps/World.qxw", "0123456789");
    qxFileStream stream(u"MAPS\\world.QXW");
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.GetSize(), 10);
    EXPECT_EQ(stream.GetName(), qxString(u"MAPS\\world.QXW"));
    stream.Seek(0, 2);
    EXPECT_EQ(stream.Tell(), 10);
    // The second argument picks the base: 0 the start, 1 the current position, 2 the end. Here 10
    // - 4 = 6, then one further is 7, where the digit '7' stands.
    stream.Seek(-4, 2);
    stream.Seek(1, 1);
    EXPECT_EQ(stream.ReadByte(), '7');
    stream.Seek(2, 0);
    char buffer[4] = {};
    EXPECT_EQ(stream.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "2345");
    stream.Seek(8, 0);
    EXPECT_EQ(stream.Read(buffer, 4), 2) << "a short read reports what it read";
}

TEST(qxFileStream, MissingFilesAndFoldersDoNotOpen)
{
    qxTestFolder folder;
    folder.Write("Maps/World.QXW", "x");
    // Covers a missing file, a folder given as a file, a missing folder and an empty name.
    for (const char16_t* name : {u"Maps\\Missing.QXW", u"Maps", u"Nowhere\\World.QXW", u""})
    {
        qxFileStream stream(name);
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_EQ(stream.GetSize(), -1);
        EXPECT_EQ(stream.ReadInt(), 0);
    }
}

TEST(qxFileWriter, WritesIntoExistingFoldersWhateverTheirCase)
{
    qxTestFolder folder;
    std::filesystem::create_directories(folder.Path() / "Profiles" / "Player One");
    {
        qxFileWriter out(u"PROFILES\\player one\\Save.DAT");
        ASSERT_TRUE(out.IsOpen());
        out.WriteInt(7);
        // Skip leaves a gap at offsets 4 and 5 that reads back as zeros, and the 9 lands at offset
        // 6, which makes the size 7.
        out.Skip(2);
        out.WriteByte(9);
        EXPECT_EQ(out.Tell(), 7);
        out.Seek(0);
        // Overwrites just the low byte of the int at the start, turning 7 into 8; the rest of the
        // file must survive.
        out.WriteByte(8);
    }
    qxFileStream in(u"Profiles\\Player One\\save.dat");
    EXPECT_EQ(in.GetSize(), 7);
    EXPECT_EQ(in.ReadInt(), 8);
    EXPECT_EQ(in.ReadShort(), 0);
    EXPECT_EQ(in.ReadByte(), 9);
}

TEST(qxFileWriter, UncreatableFileIsReportedAndWritesDoNothing)
{
    qxTestFolder folder;
    qxLogCapture log;
    qxFileWriter out(u"No Such Folder\\File.DAT");
    EXPECT_FALSE(out.IsOpen());
    out.WriteString(u"ignored");
    out.Seek(10);
    out.Flush();
    EXPECT_EQ(out.Tell(), 0);
    // Exactly one line: the writes, the seek and the flush after the failed open do not report it
    // again.
    EXPECT_EQ(log.Count("cannot create No Such Folder\\File.DAT"), 1);
}

} // namespace

// File sources: loose files over the pack, names matched without regard to case or separator, listings
// from the first source that finds anything, the pack's pattern rules, seeking and reading in packed entries
// (in any pieces, on several threads), the archive layouts zip tools write, damaged packs and entries, and
// names that would leave the game folder.
#include "base/qxDiskSource.h"
#include "base/qxPackSource.h"
#include "base/qxPathResolver.h"
#include "base/qxWildcard.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "tools/SampleBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Checks the file sources from outside: a test fills a qxTestFolder, writes a pack into it with
// WriteZip, then reads through MountGameFolder and the global functions or through a source object
// of its own. Pack names are relative to that folder, so the folder object has to come first. The
// damage and layout tests load a finished pack as bytes, change it at zip record offsets and write
// it back before a source opens it. A qxLogCapture is created before the step whose log lines are
// counted.
std::string ReadText(const qxString& name)
{
    const std::unique_ptr<qxStream> stream = OpenFile(name);
    // A missing file has size -1; raising it to 0 gives an empty string instead of a huge
    // allocation.
    std::string text(static_cast<size_t>(std::max(stream->GetSize(), 0)), '\0');
    stream->Read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

std::vector<std::string> Utf8(const std::vector<qxString>& names)
{
    std::vector<std::string> out;
    for (const qxString& name : names)
        out.push_back(ToUtf8(name));
    return out;
}

// Byte i is (i * 7 + 3) mod 256: 3, 10, 17 and so on. As 7 is odd, all 256 values come up before
// the pattern repeats, so a read that is 1 to 255 bytes off gives different data.
std::vector<uint8_t> Counting(int32_t n)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Truncating lets a loop write one variant of a pack over another without leaving the tail of
    // a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Offset of the first zip record with the given signature, or npos.
size_t FindRecord(const std::vector<uint8_t>& zip, uint32_t signature)
{
    // Written as i + 4 <= size() because size() - 4 would wrap for a buffer shorter than four
    // bytes.
    for (size_t i = 0; i + 4 <= zip.size(); ++i)
    {
        // The top byte is widened before its shift, since a value of 0x80 or more shifted by 24
        // does not fit an int. The match is on bytes alone, with no knowledge of where records
        // begin.
        if ((zip[i] | zip[i + 1] << 8 | zip[i + 2] << 16 | static_cast<uint32_t>(zip[i + 3]) << 24) == signature)
            return i;
    }
    return std::string::npos;
}

// Zip signatures as little-endian values: in the file they are the letters PK followed by 3 4 for
// a local header and 1 2 for a directory header.
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;

TEST(qxFileSystem, LooseFileOverridesPackedFileAndDeletingItRevealsThePackedOne)
{
    qxTestFolder folder;
    folder.Write("Misc/English.QXL", "loose");
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Misc/English.QXL", Bytes("packed"), true}}));
    MountGameFolder();
    EXPECT_EQ(ReadText(u"Misc\\English.QXL"), "loose");
    // The sources stay mounted while the file goes away, so the lookup that follows must notice
    // the removal and move on to the pack.
    folder.Remove("Misc/English.QXL");
    EXPECT_EQ(ReadText(u"Misc\\English.QXL"), "packed");
    EXPECT_TRUE(FileExists(u"misc\\english.qxl"));
}

TEST(qxFileSystem, NamesMatchWhateverTheirCaseAndSeparators)
{
    qxTestFolder folder;
    folder.Write("Maps/City/World.QXW", "disk");
    // The stored names vary in case and separator too, so both the entry name and the requested
    // name have to be folded before they are compared.
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Textures/Sky.QXT", Bytes("sky"), true},
                                      {"textures\\Mixed\\Road.qxt", Bytes("road"), false},
                                      {"UPPER/Dir/File.Bin", Bytes("upper"), true}}));
    MountGameFolder();
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"textures\\sky.qxt", "sky"},      {u"TEXTURES/SKY.QXT", "sky"},       {u"Textures\\MIXED\\road.QXT", "road"},
        {u"upper\\dir\\file.bin", "upper"}, {u"maps\\city\\world.qxw", "disk"}, {u"MAPS/CITY/WORLD.QXW", "disk"},
    };
    for (const auto& [name, content] : cases)
    {
        EXPECT_TRUE(SourceHasFile(name)) << ToUtf8(name);
        EXPECT_EQ(ReadText(name), content) << ToUtf8(name);
    }
}

TEST(qxFileSystem, MissingNameGivesAStreamOfSizeMinusOne)
{
    qxTestFolder folder;
    MountGameFolder();
    const std::unique_ptr<qxStream> stream = OpenFile(u"Maps\\Nothing.QXW");
    // A missing file still gives a stream object; size -1 sets it apart from an empty file, whose
    // size is 0. The stream also keeps the name as it was asked for.
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), -1);
    EXPECT_EQ(stream->GetName(), qxString(u"Maps\\Nothing.QXW"));
    EXPECT_FALSE(FileExists(u"Maps\\Nothing.QXW"));
    EXPECT_FALSE(SourceHasFile(u""));
}

TEST(qxFileSystem, ListingComesFromTheFirstSourceThatFindsAnything)
{
    qxTestFolder folder;
    folder.Write("Misc/English.QXL", "loose");
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Misc/German.QXL", Bytes("de"), true},
                                      {"Misc/English.QXL", Bytes("en"), true},
                                      {"Misc/Readme.TXT", Bytes("-"), true}}));
    MountGameFolder();
    std::vector<qxString> names;
    EXPECT_TRUE(ListFiles(names, u"Misc\\*.QXL", true, true));
    // The lists are not merged: one loose match is enough to hide GERMAN.QXL, which exists in the
    // pack alone.
    EXPECT_EQ(Utf8(names), (std::vector<std::string>{"Misc\\English.QXL"}));

    folder.Remove("Misc/English.QXL");
    qxArray<qxString> packed = ListFilesArray(u"Misc\\*.QXL");
    // With the loose file gone the pack answers. Its names come in upper case and in order,
    // ENGLISH first although the archive stores German before it.
    ASSERT_EQ(packed.count, 2);
    EXPECT_EQ(packed[0], qxString(u"ENGLISH.QXL"));
    EXPECT_EQ(packed[1], qxString(u"GERMAN.QXL"));
    packed.Free();

    names.clear();
    EXPECT_FALSE(ListFiles(names, u"Misc\\*.OGG", false, true));
    EXPECT_TRUE(names.empty());
}

TEST(qxFileSystem, ListingEverySourceGivesEachNameOnceInTheFirstSourcesSpellingSortedWithoutCase)
{
    qxTestFolder folder;
    folder.Write("Vehicles/Taxi.QXC", "loose");
    folder.Write("Vehicles/van.qxc", "loose");
    folder.Write("Vehicles/Notes.txt", "-");
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Vehicles/Taxi.QXC", Bytes("packed"), true},
                                      {"Vehicles/Bus.QXC", Bytes("packed"), true},
                                      {"Other/Car.QXC", Bytes("packed"), true}}));
    // Nothing is mounted at this point, so matching files on disk and in the pack do not count.
    EXPECT_TRUE(ListFilesInEverySource(u"Vehicles\\*.QXC").empty());
    MountGameFolder();
    // Taxi is in both sources and appears once, spelled as on disk; BUS comes from the pack in its
    // upper case. Notes.txt fails the pattern and Car.QXC lies in another folder.
    EXPECT_EQ(Utf8(ListFilesInEverySource(u"Vehicles\\*.QXC")),
              (std::vector<std::string>{"BUS.QXC", "Taxi.QXC", "van.qxc"}));
    // The first source alone, as ListFiles gives it, would have missed the packed name.
    std::vector<qxString> first;
    ListFiles(first, u"Vehicles\\*.QXC", false, true);
    EXPECT_EQ(first.size(), 2u);
    EXPECT_TRUE(ListFilesInEverySource(u"Vehicles\\*.OGG").empty());
}

// One List call on the pack. The expected names are in result order, and an empty list also means
// that List must return false.
struct PackListCase
{
    const char16_t* pattern;
    // When true, the names carry the folder in front, as in AUDIO\AMBIENT\WIND1.WAV.
    bool withDirectory;
    std::vector<std::string> expected;
};

TEST(qxPackSource, ListsByFolderNameAndExtensionParts)
{
    qxTestFolder folder;
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Audio/Ambient/Wind1.WAV", Bytes("1"), true},
                                      {"Audio/Ambient/Windy.wav", Bytes("2"), true},
                                      {"Audio/Ambient/Rain.WAV", Bytes("3"), true},
                                      {"Audio/Ambient/Deep/Wind2.WAV", Bytes("4"), true},
                                      {"Misc/English.QXL", Bytes("5"), true},
                                      {"Misc/Notes", Bytes("6"), true}}));
    qxPackSource pack(u"Data.QXP");
    // The folder part has to match as a whole: Deep/Wind2.WAV is not found through Audio\Ambient,
    // and Audio\*.* gives nothing because that folder holds no files directly. The extension is
    // looser than on disk, since *.QX accepts ENGLISH.QXL, and a bare * also takes NOTES, which
    // has no extension.
    const PackListCase cases[] = {
        {u"Audio\\Ambient\\Wind*.WAV", false, {"WIND1.WAV", "WINDY.WAV"}},
        {u"audio/ambient/wind*.wav", true, {"AUDIO\\AMBIENT\\WIND1.WAV", "AUDIO\\AMBIENT\\WINDY.WAV"}},
        {u"Audio\\Ambient\\W?ND1.*", false, {"WIND1.WAV"}},
        {u"Misc\\*.QX", false, {"ENGLISH.QXL"}},
        {u"Misc\\ENGLISH.QXL", false, {"ENGLISH.QXL"}},
        {u"Misc\\*", false, {"ENGLISH.QXL", "NOTES"}},
        {u"Audio\\*.*", false, {}},
        {u"Misc\\*.OGG", false, {}},
        // Names without an extension: the folders, known from their files when the zip stores no folder entry.
        {u"Audio\\*.", true, {"AUDIO\\AMBIENT"}},
        {u"Audio\\Ambient\\D*.", false, {"DEEP"}},
        {u"Misc\\*.", false, {"NOTES"}},
        {u"Audio\\Ambient\\W*.", false, {}},
    };
    for (const PackListCase& c : cases)
    {
        std::vector<qxString> names;
        EXPECT_EQ(pack.List(names, c.pattern, c.withDirectory, true), !c.expected.empty()) << ToUtf8(c.pattern);
        EXPECT_EQ(Utf8(names), c.expected) << ToUtf8(c.pattern);
    }
}

TEST(qxDiskSource, ListsWithWindowsWildcardsFoldersIncluded)
{
    qxTestFolder folder;
    std::filesystem::create_directories(folder.Path() / "Pedestrians" / "Bob");
    std::filesystem::create_directories(folder.Path() / "Pedestrians" / "alice");
    folder.Write("Pedestrians/readme", "x");
    folder.Write("Pedestrians/Notes.txt", "x");
    qxDiskSource disk;
    std::vector<qxString> names;
    EXPECT_TRUE(disk.List(names, u"PEDESTRIANS\\*.", false, true));
    // Folders count as names without an extension and are listed beside readme. The order is by
    // code unit, so "Bob" (B is 0x42) comes before "alice" (a is 0x61).
    EXPECT_EQ(Utf8(names), (std::vector<std::string>{"Bob", "alice", "readme"}));
    names.clear();
    // The folder in front of the names is spelled as in the pattern, "pedestrians", not as on
    // disk.
    EXPECT_TRUE(disk.List(names, u"pedestrians\\*.*", true, true));
    EXPECT_EQ(Utf8(names), (std::vector<std::string>{"pedestrians\\Bob", "pedestrians\\Notes.txt", "pedestrians\\alice",
                                                     "pedestrians\\readme"}));
    names.clear();
    EXPECT_FALSE(disk.List(names, u"Pedestrians\\*.QXL", false, true));
    // A folder that does not exist is treated like a pattern without matches: false, and no names
    // added.
    EXPECT_FALSE(disk.List(names, u"Nowhere\\*.*", false, true));
    EXPECT_TRUE(names.empty());
}

struct WildcardCase
{
    const char16_t* pattern;
    const char16_t* name;
    bool matches;
};

TEST(qxWildcard, FollowsWindowsRules)
{
    // "Wind*.*" against "Wind" fails as a whole glob because there is no dot, then matches once
    // the last two units are dropped, leaving "WIND*". "*a*b*c" against "xaxbx" moves its last
    // star to the end of the name without finding a C. "*.QXL" refuses "English.QXLX" because the
    // whole name must be used up.
    const WildcardCase cases[] = {
        {u"*.*", u"English.QXL", true},
        {u"*.*", u"Bob", true},
        {u"*.", u"Bob", true},
        {u"*.", u"Notes.txt", false},
        {u"*.qxl", u"ENGLISH.QXL", true},
        {u"*.QXL", u"English.QXLX", false},
        {u"W?nd*", u"wind1.wav", true},
        {u"W?nd", u"Wnd", false},
        {u"*a*b*c", u"xaxbxc", true},
        {u"*a*b*c", u"xaxbx", false},
        {u"Wind*.*", u"Wind", true},
        {u"*", u"anything.at.all", true},
        {u"a.b", u"A.B", true},
        {u"", u"", true},
        {u"", u"x", false},
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(MatchFileWildcard(c.pattern, c.name), c.matches) << ToUtf8(c.pattern) << " / " << ToUtf8(c.name);
}

TEST(qxPackStream, SeeksForwardAndBackInStoredAndDeflatedEntries)
{
    qxTestFolder folder;
    const std::vector<uint8_t> data = Counting(20000);
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Deflated.BIN", data, true}, {"Stored.BIN", data, false}}));
    qxPackSource pack(u"Data.QXP");
    for (const char16_t* name : {u"Deflated.BIN", u"Stored.BIN"})
    {
        const std::unique_ptr<qxStream> stream = pack.Open(name);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->GetSize(), 20000);
        uint8_t four[4];
        // The second argument is the origin: 0 the start, 1 the current position, 2 the end.
        stream->Seek(10, 0);
        EXPECT_EQ(stream->Read(four, 4), 4);
        EXPECT_EQ(std::vector<uint8_t>(four, four + 4), std::vector<uint8_t>(data.begin() + 10, data.begin() + 14));
        // The position is 14 here. Deflated data unpacks forwards only, so going back to 2 means
        // starting the entry over.
        stream->Seek(2, 0);
        EXPECT_EQ(stream->ReadByte(), data[2]);
        // Reading the byte at 2 left the position at 3, so 15000 further is 15003.
        stream->Seek(15000, 1);
        EXPECT_EQ(stream->Tell(), 15003);
        EXPECT_EQ(stream->ReadByte(), data[15003]);
        stream->Seek(-1, 2);
        EXPECT_EQ(stream->ReadByte(), data[19999]);
        // Reading at the end gives 0 bytes and is not an error: Failed is still false below.
        EXPECT_EQ(stream->Read(four, 4), 0);
        // Offsets from data are clamped: no giant or negative scratch buffer, just the ends of the entry.
        stream->Seek(INT32_MAX, 1);
        EXPECT_EQ(stream->Tell(), 20000);
        stream->Seek(INT32_MIN, 0);
        EXPECT_EQ(stream->Tell(), 0);
        EXPECT_EQ(stream->ReadByte(), data[0]);
        EXPECT_FALSE(stream->Failed());
    }
}

TEST(qxPackSource, KeepsItsPathWhenTheCurrentDirectoryChanges)
{
    qxTestFolder folder;
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Misc/English.QXL", Bytes("packed"), true}}));
    MountGameFolder();
    std::filesystem::create_directories(folder.Path() / "Elsewhere");
    // From here on the relative name Data.QXP would point into Elsewhere, where there is no pack,
    // so the source must have kept the full path it started with.
    std::filesystem::current_path(folder.Path() / "Elsewhere");
    EXPECT_EQ(ReadText(u"Misc\\English.QXL"), "packed");
}

// A pack cut short anywhere is reported once and gives no entries; the loose files keep working. The cut of
// the very last byte leaves the directory whole but the end record's last field short: a reader that takes
// a short read for success would open the pack as empty or garbled.
TEST(qxPackSource, TruncatedPackIsReportedNotReadAsEmptyOrGarbage)
{
    qxTestFolder folder;
    folder.Write("Loose.TXT", "loose");
    ASSERT_TRUE(WriteZip("Full.QXP", {{"A.BIN", Counting(300), true}, {"B.BIN", Counting(300), false}}));
    const std::vector<uint8_t> full = ReadFileBytes(folder.Path() / "Full.QXP");
    const size_t central = FindRecord(full, kCentralHeader);
    ASSERT_NE(central, std::string::npos);
    // The cuts fall behind the first signature, halfway, inside the first directory header, before
    // the end record and one byte short. An end record without a comment has 22 bytes, so taking
    // 30 off removes it and the last 8 bytes of the directory.
    for (const size_t cut : {size_t{4}, full.size() / 2, central + 10, full.size() - 30, full.size() - 1})
    {
        WriteFileBytes(folder.Path() / "Data.QXP", std::vector<uint8_t>(full.begin(), full.begin() + cut));
        qxLogCapture log;
        // Drops the sources of the previous pass, so the counts and lookups below concern this cut
        // alone. The log capture already exists, because the damage is reported during mounting.
        RemoveAllFileSources();
        MountGameFolder();
        EXPECT_EQ(log.Count("Data.QXP^7 is damaged"), 1) << "cut at " << cut;
        EXPECT_FALSE(FileExists(u"A.BIN")) << "cut at " << cut;
        EXPECT_EQ(ReadText(u"Loose.TXT"), "loose");
    }
}

TEST(qxPackStream, CorruptedEntryIsReported)
{
    qxTestFolder folder;
    // Stored without compression, so one changed byte is still readable data and the checksum is
    // what reveals it.
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Stored.BIN", Counting(4000), false}}));
    std::vector<uint8_t> zip = ReadFileBytes(folder.Path() / "Data.QXP");
    const size_t local = FindRecord(zip, kLocalHeader);
    ASSERT_NE(local, std::string::npos);
    zip[local + 30 + 10 + 2000] ^= 0x55; // a data byte: header (30) and the name "Stored.BIN" (10)
    WriteFileBytes(folder.Path() / "Data.QXP", zip);

    qxPackSource pack(u"Data.QXP");
    const std::unique_ptr<qxStream> stream = pack.Open(u"Stored.BIN");
    ASSERT_NE(stream, nullptr);
    qxLogCapture log;
    std::vector<uint8_t> buffer(4000);
    // The full count is returned because the checksum can be compared only once the last byte has
    // been read. A reader that looks at the count alone misses the damage; it has to ask Failed as
    // well.
    EXPECT_EQ(stream->Read(buffer.data(), 4000), 4000);
    EXPECT_TRUE(stream->Failed());
    EXPECT_EQ(log.Count("Stored.BIN^7 is damaged in the pack (its checksum does not match)"), 1);
}

TEST(qxPackStream, DeflatedGarbageIsReported)
{
    qxTestFolder folder;
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Packed.BIN", Counting(4000), true}}));
    std::vector<uint8_t> zip = ReadFileBytes(folder.Path() / "Data.QXP");
    const size_t local = FindRecord(zip, kLocalHeader);
    const size_t central = FindRecord(zip, kCentralHeader);
    // The range begins after the 30 header bytes and the 10 letters of "Packed.BIN" and ends at
    // the directory. Both headers stay intact, so the entry opens and fails while it is being
    // unpacked.
    for (size_t i = local + 30 + 10; i < central; ++i)
        zip[i] = 0xFF; // not a valid deflate stream
    WriteFileBytes(folder.Path() / "Data.QXP", zip);

    qxPackSource pack(u"Data.QXP");
    // Whole, and a value at a time as binary readers do.
    for (const int32_t piece : {4000, 4})
    {
        const std::unique_ptr<qxStream> stream = pack.Open(u"Packed.BIN");
        ASSERT_NE(stream, nullptr);
        qxLogCapture log;
        std::vector<uint8_t> buffer(4000);
        int32_t total = 0;
        // The starting value 1 just lets the loop begin; the first read that gives nothing ends
        // it.
        for (int32_t got = 1; got > 0; total += got)
            got = stream->Read(buffer.data(), piece);
        // One more read on the failed stream: the log count below must still be 1.
        stream->Read(buffer.data(), piece);
        EXPECT_LT(total, 4000) << "in pieces of " << piece;
        EXPECT_TRUE(stream->Failed()) << "in pieces of " << piece;
        EXPECT_EQ(log.Count("Packed.BIN^7 is damaged in the pack"), 1) << "in pieces of " << piece;
    }
}

// Entries that could only be read wrongly are left out of the index with one line: encrypted ones (no
// password is ever given) and unknown compression methods.
TEST(qxPackSource, UnreadableEntriesAreLeftOut)
{
    qxTestFolder folder;
    ASSERT_TRUE(WriteZip(
        "Data.QXP",
        {{"Secret.BIN", Bytes("s"), false}, {"Odd.BIN", Bytes("o"), false}, {"Plain.BIN", Bytes("p"), false}}));
    std::vector<uint8_t> zip = ReadFileBytes(folder.Path() / "Data.QXP");
    const size_t first = FindRecord(zip, kCentralHeader);
    ASSERT_NE(first, std::string::npos);
    zip[first + 8] |= 1; // general purpose flag: encrypted
    // The second directory header follows the 46 fixed bytes and the 10 letters of "Secret.BIN".
    // This holds as long as the first header has no extra field and no comment; the next line
    // checks it by looking for the P of the signature.
    const size_t second = first + 46 + 10;
    ASSERT_EQ(zip[second], 0x50);
    zip[second + 10] = 99; // compression method
    WriteFileBytes(folder.Path() / "Data.QXP", zip);

    qxLogCapture log;
    qxPackSource pack(u"Data.QXP");
    EXPECT_EQ(pack.GetEntryCount(), 1);
    EXPECT_TRUE(pack.Exists(u"Plain.BIN"));
    // One line covers both entries, the one with the unknown method included in its count.
    EXPECT_EQ(log.Count("2 entries are encrypted"), 1);
}

TEST(qxPackSource, MissingPackIsSilent)
{
    qxTestFolder folder;
    qxLogCapture log;
    qxPackSource pack(u"Data.QXP");
    EXPECT_EQ(pack.GetEntryCount(), 0);
    // A game folder without a pack is a normal setup, as in the tests that use loose files alone,
    // so the source is simply empty.
    EXPECT_TRUE(log.Lines().empty());
}

// Bytes that do not repeat over short stretches, so a stream that loses or repeats a buffer's worth shows it;
// the low entropy keeps them deflatable.
std::vector<uint8_t> Varied(int32_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (uint8_t& byte : bytes)
    {
        // A linear congruential step that wraps at 32 bits. The same seed gives the same bytes on
        // each run, so a failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        // The top byte modulo 16 picks a letter from 'a' to 'p': 0x2B is 43, 43 % 16 is 11, which
        // gives 'l'.
        byte = static_cast<uint8_t>('a' + (seed >> 24) % 16);
    }
    return bytes;
}

// Reads a stream to its end in pieces of the given size.
std::vector<uint8_t> ReadInPieces(qxStream& stream, int32_t piece)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> buffer(static_cast<size_t>(piece));
    int32_t got = 0;
    // Appends just the bytes received, since the last piece may be short: 3000 bytes in pieces of
    // 4096 come as one read of 3000. A stream that breaks off ends the loop the same way as a
    // finished one, so callers compare the result or ask Failed.
    while ((got = stream.Read(buffer.data(), piece)) > 0)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    return bytes;
}

// Many small entries (empty ones among them) beside large ones whose data spans several input buffers, read in
// pieces from a byte to more than a buffer, under names given in another case and with the other separator.
TEST(qxPackStream, ReadsSmallAndLargeEntriesInPiecesOfAnySize)
{
    qxTestFolder folder;
    std::vector<SampleZipEntry> entries;
    for (int32_t i = 0; i < 300; ++i)
    {
        const std::string name = std::string(i % 2 == 0 ? "Small/" : "Small\\") + "Entry" + std::to_string(i) + ".bin";
        // The sizes stay below 700: entry 0 is empty, entry 1 has 37 bytes, entry 19 has 703 % 700
        // = 3. Indexes divisible by 3 are stored, the others deflated.
        entries.push_back({name, Varied(i * 37 % 700, static_cast<uint32_t>(i)), i % 3 != 0});
    }
    entries.push_back({"Large/Stored.BIN", Varied(150000, 1000), false});
    entries.push_back({"Large/Deflated.BIN", Varied(150000, 2000), true});
    ASSERT_TRUE(WriteZip("Data.QXP", entries));

    qxLogCapture log;
    qxPackSource pack(u"Data.QXP");
    ASSERT_EQ(pack.GetEntryCount(), 302);
    for (const SampleZipEntry& entry : entries)
    {
        std::string lower = entry.name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return std::tolower(c); });
        const qxString name = FromUtf8(lower.c_str());
        // 70000 needs three reads for a large entry of 150000 bytes; 200000 asks for more than any
        // entry holds and must come back short without failing.
        for (const int32_t piece : {1, 7, 4093, 70000, 200000})
        {
            // Each piece size gets a fresh stream, as the previous one has been read to its end.
            const std::unique_ptr<qxStream> stream = pack.Open(name);
            ASSERT_NE(stream, nullptr) << entry.name;
            EXPECT_EQ(ReadInPieces(*stream, piece), entry.bytes) << entry.name << " in pieces of " << piece;
            EXPECT_FALSE(stream->Failed()) << entry.name;
        }
    }
    EXPECT_TRUE(log.Lines().empty());
}

// Readers take a value at a time, then jump: a step back must land on the entry's own bytes whether the
// bytes before it came through the stream's unpacked store or straight into the caller's memory.
TEST(qxPackStream, StepsBackAfterSmallAndLargeReads)
{
    qxTestFolder folder;
    const std::vector<uint8_t> data = Varied(60000, 7);
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Deflated.BIN", data, true}, {"Stored.BIN", data, false}}));
    qxPackSource pack(u"Data.QXP");
    const auto at = [&](int32_t offset) {
        return std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + 4);
    };
    for (const char16_t* name : {u"Deflated.BIN", u"Stored.BIN"})
    {
        const std::unique_ptr<qxStream> stream = pack.Open(name);
        ASSERT_NE(stream, nullptr);
        std::vector<uint8_t> four(4);
        // As large as the largest read in the table below; a longer step needs a larger buffer.
        std::vector<uint8_t> large(36380);
        struct Step
        {
            int32_t read;   // bytes read before the step
            int32_t back;   // then stepped back by
            int32_t expect; // where the next four bytes come from
        };
        // Each row goes on from where the previous check stopped, four bytes past its expect
        // value: 4 + 4000 - 3000 = 1004, 1008 + 15376 = 16384, 16388 + 36380 - 8 = 52760, 52764 +
        // 5 - 2 = 52767. Changing one row shifts the rows after it.
        const Step steps[] = {{4, 4, 0}, {4000, 3000, 1004}, {15376, 0, 16384}, {36380, 8, 52760}, {5, 2, 52767}};
        for (const Step& step : steps)
        {
            EXPECT_EQ(stream->Read(large.data(), step.read), step.read);
            stream->Seek(-step.back, 1);
            // Stops the test at the first wrong position, because the later rows build on it.
            ASSERT_EQ(stream->Tell(), step.expect);
            EXPECT_EQ(stream->Read(four.data(), 4), 4);
            EXPECT_EQ(four, at(step.expect)) << "stepped back to " << step.expect;
        }
        EXPECT_FALSE(stream->Failed());
    }
}

// The sound loaders read their streams on threads of their own, some opened there and some handed over.
TEST(qxPackStream, StreamsReadOnSeveralThreadsAtOnce)
{
    qxTestFolder folder;
    std::vector<SampleZipEntry> entries;
    for (int32_t i = 0; i < 24; ++i)
        entries.push_back(
            {"Sound" + std::to_string(i) + ".WAV", Varied(1000 + i * 9000, static_cast<uint32_t>(i)), i % 2 == 0});
    ASSERT_TRUE(WriteZip("Data.QXP", entries));
    qxPackSource pack(u"Data.QXP");

    constexpr int32_t kThreads = 4;
    std::vector<std::unique_ptr<qxStream>> handed;
    // Opened on this thread and read on another. Worker t begins with entry t, the same one opened
    // here, so its first comparison uses the right bytes.
    for (int32_t t = 0; t < kThreads; ++t)
        handed.push_back(pack.Open(FromUtf8(entries[static_cast<size_t>(t)].name.c_str())));
    // One counter per worker: the threads write to different elements, so no lock is needed, and
    // the result is read after the joins.
    std::vector<int32_t> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and stays alive, as the threads are joined before the test ends.
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < entries.size() * 2; ++k)
            {
                // Each worker goes round the 24 entries twice, starting one entry further on than
                // the worker before it, so one entry can be open on several threads at once.
                const SampleZipEntry& entry = entries[(k + static_cast<size_t>(t)) % entries.size()];
                std::unique_ptr<qxStream> stream =
                    k == 0 ? std::move(handed[static_cast<size_t>(t)]) : pack.Open(FromUtf8(entry.name.c_str()));
                // Pieces of 997, 1997, 2997 and 3997 bytes, so the workers split the same entry at
                // different places.
                const int32_t piece = 997 + 1000 * t;
                // A null stream counts as wrong here and is not dereferenced.
                bool right = stream != nullptr && ReadInPieces(*stream, piece) == entry.bytes;
                if (right)
                {
                    // Back to the middle: the entry starts over and reads on to the end.
                    const int32_t middle = stream->GetSize() / 2;
                    stream->Seek(middle, 0);
                    right = ReadInPieces(*stream, piece) ==
                                std::vector<uint8_t>(entry.bytes.begin() + middle, entry.bytes.end()) &&
                            !stream->Failed();
                }
                wrong[static_cast<size_t>(t)] += right ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int32_t>(kThreads, 0));
}

// Overwrites size bytes in place, lowest first, and drops the higher bytes of value: 24 with size
// 2 becomes 18 00. The vector does not grow, so at + size must lie within it.
void PutLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int32_t size)
{
    for (int32_t i = 0; i < size; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLittleEndian(const std::vector<uint8_t>& bytes, size_t at, int32_t size)
{
    uint64_t value = 0;
    // Runs from the highest byte down, so that each shift makes room for the next lower one: 34 12
    // reads as 0x12, then 0x1234.
    for (int32_t i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

void AppendLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, int32_t size)
{
    // Grows first; the offset on the next line is then counted back from the new end.
    bytes.resize(bytes.size() + static_cast<size_t>(size));
    PutLittleEndian(bytes, bytes.size() - static_cast<size_t>(size), value, size);
}

struct LocalHeaderCase
{
    const char* what;
    // Changes a copy of the sound archive in place. central is the offset of the first directory
    // header, which the case that moves the entry's recorded offset needs.
    void (*change)(std::vector<uint8_t>& zip, size_t central);
    // Whether First.BIN must still open. False also requires exactly one log line, true none.
    bool readable;
};

// The first entry's local header (at 0) disagrees with the directory: the entry is refused with one line and
// the other entry still reads. An entry written as a stream, with the checksum and sizes only in the directory,
// is sound.
TEST(qxPackStream, DamagedLocalHeaderRefusesOnlyItsEntry)
{
    // Offsets in a local header: flags 6, method 8, checksum 14, compressed size 18, size 22, name
    // length 26, extra length 28. Offset 42 of a directory header says where the local header
    // lies. Method 0 means stored although First.BIN is deflated, and a name length of 8 disagrees
    // with its 9 letters.
    const LocalHeaderCase cases[] = {
        {"signature", [](std::vector<uint8_t>& zip, size_t) { zip[1] = 'Q'; }, false},
        {"method", [](std::vector<uint8_t>& zip, size_t) { PutLittleEndian(zip, 8, 0, 2); }, false},
        {"checksum", [](std::vector<uint8_t>& zip, size_t) { zip[14] ^= 0x40; }, false},
        {"compressed size", [](std::vector<uint8_t>& zip, size_t) { zip[18] ^= 0x01; }, false},
        {"size", [](std::vector<uint8_t>& zip, size_t) { zip[22] ^= 0x01; }, false},
        {"name length", [](std::vector<uint8_t>& zip, size_t) { PutLittleEndian(zip, 26, 8, 2); }, false},
        {"extra length past the file", [](std::vector<uint8_t>& zip, size_t) { PutLittleEndian(zip, 28, 0xFFFF, 2); },
         false},
        {"offset past the file",
         [](std::vector<uint8_t>& zip, size_t central) { PutLittleEndian(zip, central + 42, 0x7FFFFFFF, 4); }, false},
        {"written as a stream",
         [](std::vector<uint8_t>& zip, size_t) {
             // Flag bit 3 says that the local header does not carry the checksum and sizes, so the
             // zeros written next are no contradiction. Without the bit they would be damage.
             zip[6] |= 1 << 3;
             PutLittleEndian(zip, 14, 0, 4);
             // Eight bytes clear the compressed size at 18 and the size at 22 together.
             PutLittleEndian(zip, 18, 0, 8);
         },
         true},
    };
    qxTestFolder folder;
    const std::vector<uint8_t> data = Varied(3000, 7);
    ASSERT_TRUE(WriteZip("Sound.QXP", {{"First.BIN", data, true}, {"Second.BIN", data, false}}));
    const std::vector<uint8_t> sound = ReadFileBytes(folder.Path() / "Sound.QXP");
    for (const LocalHeaderCase& c : cases)
    {
        // Starts from the sound bytes again, so the changes of different cases do not add up.
        std::vector<uint8_t> zip = sound;
        c.change(zip, FindRecord(zip, kCentralHeader));
        WriteFileBytes(folder.Path() / "Data.QXP", zip);
        qxLogCapture log;
        qxPackSource pack(u"Data.QXP");
        const std::unique_ptr<qxStream> first = pack.Open(u"First.BIN");
        // A refused entry shows as a null stream from Open, so a caller learns of the damage
        // before it reads anything.
        EXPECT_EQ(first != nullptr, c.readable) << c.what;
        if (first != nullptr)
        {
            EXPECT_EQ(ReadInPieces(*first, 4096), data) << c.what;
        }
        EXPECT_EQ(log.Count("First.BIN^7 is damaged in the pack"), c.readable ? 0 : 1) << c.what;
        // Together with the count above this makes the expected line the sole one, so the healthy
        // entry causes no report.
        EXPECT_EQ(log.Lines().size(), c.readable ? 0u : 1u) << c.what;
        const std::unique_ptr<qxStream> second = pack.Open(u"Second.BIN");
        ASSERT_NE(second, nullptr) << c.what;
        EXPECT_EQ(ReadInPieces(*second, 4096), data) << c.what;
    }
}

// The same archive with zip64 records: sizes and offsets moved into each entry's zip64 extra field, and a zip64
// end record and its locator before an end record whose fields all defer to them.
std::vector<uint8_t> ToZip64(const std::vector<uint8_t>& zip)
{
    // An end record without a comment is 22 bytes long, so the input must not have one. The entry
    // count is at offset 10 of it and the directory's offset at 16.
    const size_t end = zip.size() - 22;
    const uint64_t count = GetLittleEndian(zip, end + 10, 2);
    const size_t directory = GetLittleEndian(zip, end + 16, 4);
    // Local headers and entry data are copied unchanged at the same place, so the offsets taken
    // from the old directory stay correct.
    std::vector<uint8_t> out(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(directory));
    size_t at = directory;
    for (uint64_t i = 0; i < count; ++i)
    {
        // fixed spans the 46-byte header, the name and the extra field already there; whole adds
        // the entry's comment, which has to stay behind the enlarged extra field.
        const size_t fixed = 46 + GetLittleEndian(zip, at + 28, 2) + GetLittleEndian(zip, at + 30, 2);
        const size_t whole = fixed + GetLittleEndian(zip, at + 32, 2);
        std::vector<uint8_t> header(zip.begin() + static_cast<std::ptrdiff_t>(at),
                                    zip.begin() + static_cast<std::ptrdiff_t>(at + fixed));
        // The extra field grows by 28 bytes: 2 for the id, 2 for the length and 24 for three
        // 8-byte values. The id 1 and the length 24 follow.
        PutLittleEndian(header, 30, GetLittleEndian(header, 30, 2) + 28, 2);
        AppendLittleEndian(header, 1, 2);
        AppendLittleEndian(header, 24, 2);
        // The zip64 field lists size, compressed size and header offset in this order, which is
        // not their order in the header. Each value is copied out before 0xFFFFFFFF replaces it;
        // the other way round it would be lost.
        for (const size_t field : {24, 20, 42})
        {
            AppendLittleEndian(header, GetLittleEndian(header, field, 4), 8);
            PutLittleEndian(header, field, 0xFFFFFFFF, 4);
        }
        header.insert(header.end(), zip.begin() + static_cast<std::ptrdiff_t>(at + fixed),
                      zip.begin() + static_cast<std::ptrdiff_t>(at + whole));
        out.insert(out.end(), header.begin(), header.end());
        at += whole;
    }
    // Where the new directory ends and the zip64 end record begins; the directory's size is its
    // distance from the directory's start.
    const uint64_t zip64End = out.size();
    // (value, size in bytes) of each field
    using Fields = std::initializer_list<std::pair<uint64_t, int32_t>>;
    // 44 is the length of the record after its first 12 bytes, 56 in all. 45 stands for zip
    // version 4.5, which introduced zip64.
    const Fields zip64Record = {
        {0x06064b50, 4},           {44, 8},       {45, 2}, {45, 2}, {0, 4}, {0, 4}, {count, 8}, {count, 8},
        {zip64End - directory, 8}, {directory, 8}};
    const Fields locator = {{0x07064b50, 4}, {0, 4}, {zip64End, 8}, {1, 4}};
    // 0xFFFF and 0xFFFFFFFF send the reader to the zip64 record for the real count, size and
    // offset.
    const Fields endRecord = {{0x06054b50, 4}, {0, 2},          {0, 2},          {0xFFFF, 2},
                              {0xFFFF, 2},     {0xFFFFFFFF, 4}, {0xFFFFFFFF, 4}, {0, 2}};
    // The order matters: a reader starts from the end record at the back, finds the locator
    // directly before it and follows that to the zip64 record.
    for (const Fields& record : {zip64Record, locator, endRecord})
    {
        for (const auto& [value, size] : record)
            AppendLittleEndian(out, value, size);
    }
    return out;
}

struct ArchiveLayoutCase
{
    const char* what;
    // Takes a copy and returns the changed archive, so the original serves all the cases.
    std::vector<uint8_t> (*change)(std::vector<uint8_t> zip);
};

// Layouts a zip tool may write, each read whole and without a log line.
TEST(qxPackSource, ReadsEveryArchiveLayout)
{
    const ArchiveLayoutCase cases[] = {
        {"as written", [](std::vector<uint8_t> zip) { return zip; }},
        {"after a program stub",
         [](std::vector<uint8_t> zip) {
             // The offsets inside the archive are not adjusted and are now 1000 too small, so the
             // reader has to work out the shift itself.
             zip.insert(zip.begin(), 1000, 'M');
             return zip;
         }},
        {"with a comment",
         [](std::vector<uint8_t> zip) {
             const std::string comment = "made for the test";
             // The comment length is the last two bytes of the end record, so it is set before the
             // text is added behind it. Afterwards the end record no longer sits in the last 22
             // bytes and has to be searched for.
             PutLittleEndian(zip, zip.size() - 2, comment.size(), 2);
             zip.insert(zip.end(), comment.begin(), comment.end());
             return zip;
         }},
        {"with zip64 records", [](std::vector<uint8_t> zip) { return ToZip64(zip); }},
    };
    qxTestFolder folder;
    const std::vector<uint8_t> data = Varied(5000, 3);
    ASSERT_TRUE(WriteZip("Plain.QXP", {{"Misc/Packed.BIN", data, true}, {"Misc/Stored.BIN", data, false}}));
    const std::vector<uint8_t> plain = ReadFileBytes(folder.Path() / "Plain.QXP");
    for (const ArchiveLayoutCase& c : cases)
    {
        WriteFileBytes(folder.Path() / "Data.QXP", c.change(plain));
        qxLogCapture log;
        qxPackSource pack(u"Data.QXP");
        EXPECT_EQ(pack.GetEntryCount(), 2) << c.what;
        for (const char16_t* name : {u"Misc\\Packed.BIN", u"Misc\\Stored.BIN"})
        {
            const std::unique_ptr<qxStream> stream = pack.Open(name);
            ASSERT_NE(stream, nullptr) << c.what;
            EXPECT_EQ(ReadInPieces(*stream, 1000), data) << c.what;
        }
        EXPECT_TRUE(log.Lines().empty()) << c.what;
    }

    // Replaces the pack of the last case with an archive that holds no entries at all.
    ASSERT_TRUE(WriteZip("Data.QXP", {}));
    qxLogCapture log;
    qxPackSource empty(u"Data.QXP");
    EXPECT_EQ(empty.GetEntryCount(), 0);
    EXPECT_TRUE(log.Lines().empty()) << "an archive without entries is not damaged";
}

TEST(qxDiskSource, NamesLeavingTheGameFolderAreRefused)
{
    qxTestFolder folder;
    folder.Write("Game/Inside.TXT", "inside");
    folder.Write("Secret.TXT", "secret");
    // The game folder is one level down, so Secret.TXT does exist right outside it and a refusal
    // cannot be confused with a missing file.
    std::filesystem::current_path(folder.Path() / "Game");
    MountGameFolder();
    EXPECT_EQ(ReadText(u"Inside.TXT"), "inside");
    const std::string absolute = (folder.Path() / "Secret.TXT").string();
    // Ways out of the folder: a step up, one folder down and two up, a full system path, a path
    // from the root and one with a drive letter.
    for (const qxString& name : {qxString(u"..\\Secret.TXT"), qxString(u"Maps\\..\\..\\Secret.TXT"),
                                 FromUtf8(absolute.c_str()), qxString(u"\\Secret.TXT"), qxString(u"C:\\Secret.TXT")})
    {
        qxLogCapture log;
        EXPECT_EQ(OpenFile(name)->GetSize(), -1) << ToUtf8(name);
        EXPECT_FALSE(FileExists(name));
        // At least one line, as OpenFile and FileExists are both asked for the name.
        EXPECT_GE(log.Count("is outside the game folder"), 1) << ToUtf8(name);
    }
    std::vector<qxString> names;
    // A search pattern must not lead out of the folder either, although files exist there.
    EXPECT_FALSE(ListFiles(names, u"..\\*.*", false, false));
}

TEST(qxPathResolver, FindsFilesMadeJustAfterAFailedLookup)
{
    qxTestFolder folder;
    std::filesystem::create_directories(folder.Path() / "Misc");
    // The folder takes its spelling from the disk, while the part that does not exist keeps the
    // letters it was asked with.
    EXPECT_EQ(qxPathResolver::Get().Resolve(u"misc\\NEW.txt"), "Misc/NEW.txt");
    folder.Write("Misc/New.TXT", "new");
    // The same question gets a new answer, so the earlier miss must not be held against a file
    // created since.
    EXPECT_EQ(qxPathResolver::Get().Resolve(u"misc\\NEW.txt"), "Misc/New.TXT");
    folder.Remove("Misc/New.TXT");
    folder.Write("Misc/new.TXT", "renamed");
    // The new file differs from the removed one in letter case alone, so a remembered spelling
    // would name a file that is gone.
    EXPECT_EQ(qxPathResolver::Get().Resolve(u"MISC\\NEW.TXT"), "Misc/new.TXT");
    // Single dots and doubled separators drop out of the path.
    EXPECT_EQ(qxPathResolver::Get().Resolve(u".\\Misc\\\\.\\new.txt"), "Misc/new.TXT");
}

// Plays the platform's font registrar. It accepts just the spelling on disk with '/', so
// registration succeeds only if the name was resolved before the call.
bool RecordFont(const std::string& osPath)
{
    return osPath == "Fonts/HUD Font.TTF";
}

TEST(qxFileSystem, FontFilesMustBeLoose)
{
    qxTestFolder folder;
    folder.Write("Fonts/HUD Font.TTF", "font");
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Fonts/Packed.TTF", Bytes("font"), true}}));
    MountGameFolder();
    EXPECT_FALSE(RegisterFontFile(u"Fonts\\HUD Font.TTF", nullptr)) << "no platform registrar";
    EXPECT_TRUE(RegisterFontFile(u"FONTS\\hud font.ttf", RecordFont));
    // A font inside the pack has no file path of its own that a registrar could open.
    EXPECT_FALSE(RegisterFontFile(u"Fonts\\Packed.TTF", RecordFont));
}

} // namespace

// File sources: loose files over the pack, names matched without regard to case or separator, listings
// from the first source that finds anything, the pack's pattern rules, seeking in packed entries, damaged
// packs, and names that would leave the game folder.
#include "SampleBuilder.h"
#include "qxDiskSource.h"
#include "qxLogCapture.h"
#include "qxPackSource.h"
#include "qxPathResolver.h"
#include "qxTestFolder.h"
#include "qxWildcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// OpenFile gives an absent name a stream of size -1, so the size is raised to 0 and such a name
// reads as an empty string.
std::string ReadText(const qxString& name)
{
    const std::unique_ptr<qxStream> stream = OpenFile(name);
    std::string text(static_cast<size_t>(std::max(stream->GetSize(), 0)), '\0');
    stream->Read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

// Keeps the order of the names, so the comparisons below check the order of a listing as well as
// its content.
std::vector<std::string> Utf8(const std::vector<qxString>& names)
{
    std::vector<std::string> out;
    for (const qxString& name : names)
        out.push_back(ToUtf8(name));
    return out;
}

// Since 7 is odd, the pattern repeats only every 256 bytes, so a read at a wrong offset shows up
// unless it is off by a multiple of 256. Byte 10, for example, is 10 * 7 + 3 = 73.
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

// Replaces the whole file. Without truncation, bytes of an earlier, longer pack could stay behind
// the new ones.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Offset of the first zip record with the given signature, or npos.
size_t FindRecord(const std::vector<uint8_t>& zip, uint32_t signature)
{
    // The bound is written as a sum because size() - 4 would wrap around for input shorter than
    // four bytes.
    for (size_t i = 0; i + 4 <= zip.size(); ++i)
    {
        // Zip numbers are little-endian: the bytes 50 4B 03 04 give 0x04034b50. The top byte is
        // widened before the shift, as moving a value of 0x80 or more by 24 bits would not fit a
        // signed int.
        if ((zip[i] | zip[i + 1] << 8 | zip[i + 2] << 16 | static_cast<uint32_t>(zip[i + 3]) << 24) == signature)
            return i;
    }
    return std::string::npos;
}

// A local header stands before the data of each entry. A central header starts each record of the
// directory near the end of the zip.
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;

// The sources are mounted once and the loose file goes away afterwards, so each open has to look
// at the disk again. An answer remembered from mounting would keep hiding the packed file.
TEST(qxFileSystem, LooseFileOverridesPackedFileAndDeletingItRevealsThePackedOne)
{
    qxTestFolder folder;
    folder.Write("Misc/English.QXL", "loose");
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Misc/English.QXL", Bytes("packed"), true}}));
    MountGameFolder();
    EXPECT_EQ(ReadText(u"Misc\\English.QXL"), "loose");
    folder.Remove("Misc/English.QXL");
    EXPECT_EQ(ReadText(u"Misc\\English.QXL"), "packed");
    EXPECT_TRUE(FileExists(u"misc\\english.qxl"));
}

// The second packed entry is itself stored with a backslash and mixed case, so the names in the
// pack need the same folding as the names asked for. The Maps file checks this on disk.
TEST(qxFileSystem, NamesMatchWhateverTheirCaseAndSeparators)
{
    qxTestFolder folder;
    folder.Write("Maps/City/World.QXW", "disk");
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

// Callers get a stream for any name and tell an absent file by its size, not by a null pointer.
// The stream keeps the name exactly as it was asked for.
TEST(qxFileSystem, MissingNameGivesAStreamOfSizeMinusOne)
{
    qxTestFolder folder;
    MountGameFolder();
    const std::unique_ptr<qxStream> stream = OpenFile(u"Maps\\Nothing.QXW");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), -1);
    EXPECT_EQ(stream->GetName(), qxString(u"Maps\\Nothing.QXW"));
    EXPECT_FALSE(FileExists(u"Maps\\Nothing.QXW"));
    EXPECT_FALSE(SourceHasFile(u""));
}

// Results of the sources are not merged: while the loose English.QXL matches, German.QXL in the
// pack stays unlisted. Once the loose file is gone, the pack answers with upper-cased names,
// English first although the zip stores German first.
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
    EXPECT_EQ(Utf8(names), (std::vector<std::string>{"Misc\\English.QXL"}));

    folder.Remove("Misc/English.QXL");
    qxArray<qxString> packed = ListFilesArray(u"Misc\\*.QXL");
    ASSERT_EQ(packed.count, 2);
    EXPECT_EQ(packed[0], qxString(u"ENGLISH.QXL"));
    EXPECT_EQ(packed[1], qxString(u"GERMAN.QXL"));
    packed.Free();

    names.clear();
    // A pattern that no source can match returns false and adds nothing to the list.
    EXPECT_FALSE(ListFiles(names, u"Misc\\*.OGG", false, true));
    EXPECT_TRUE(names.empty());
}

struct PackListCase
{
    const char16_t* pattern;
    // Whether the folder part is put in front of each listed name.
    bool withDirectory;
    // Names in the order they must come back; an empty list also means that List must return
    // false.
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
    // The pack's rules differ from the disk's. The extension *.QX also finds ENGLISH.QXL, and a
    // pattern with no extension finds names with and without one. Only files directly in the
    // folder count: Deep/Wind2.WAV is not listed for Ambient, and Audio\*.* finds nothing because
    // Audio holds only a subfolder.
    const PackListCase cases[] = {
        {u"Audio\\Ambient\\Wind*.WAV", false, {"WIND1.WAV", "WINDY.WAV"}},
        {u"audio/ambient/wind*.wav", true, {"AUDIO\\AMBIENT\\WIND1.WAV", "AUDIO\\AMBIENT\\WINDY.WAV"}},
        {u"Audio\\Ambient\\W?ND1.*", false, {"WIND1.WAV"}},
        {u"Misc\\*.QX", false, {"ENGLISH.QXL"}},
        {u"Misc\\ENGLISH.QXL", false, {"ENGLISH.QXL"}},
        {u"Misc\\*", false, {"ENGLISH.QXL", "NOTES"}},
        {u"Audio\\*.*", false, {}},
        {u"Misc\\*.OGG", false, {}},
    };
    for (const PackListCase& c : cases)
    {
        std::vector<qxString> names;
        EXPECT_EQ(pack.List(names, c.pattern, c.withDirectory, true), !c.expected.empty()) << ToUtf8(c.pattern);
        EXPECT_EQ(Utf8(names), c.expected) << ToUtf8(c.pattern);
    }
}

// Unlike a pack, the disk also lists subfolders. A pattern ending in a bare dot takes only names
// without an extension, which leaves out Notes.txt. The order is by character code, so capitals
// come first: Bob, then alice.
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
    EXPECT_EQ(Utf8(names), (std::vector<std::string>{"Bob", "alice", "readme"}));
    names.clear();
    // The folder in the results is spelled as in the pattern, "pedestrians", not as on disk, while
    // the names themselves keep their case from the disk.
    EXPECT_TRUE(disk.List(names, u"pedestrians\\*.*", true, true));
    EXPECT_EQ(Utf8(names), (std::vector<std::string>{"pedestrians\\Bob", "pedestrians\\Notes.txt", "pedestrians\\alice",
                                                     "pedestrians\\readme"}));
    names.clear();
    EXPECT_FALSE(disk.List(names, u"Pedestrians\\*.QXL", false, true));
    // A folder that does not exist counts as a listing with no results.
    EXPECT_FALSE(disk.List(names, u"Nowhere\\*.*", false, true));
    EXPECT_TRUE(names.empty());
}

struct WildcardCase
{
    const char16_t* pattern;
    const char16_t* name;
    bool matches;
};

// The dot in *.* is optional, so Bob and Wind match, while a pattern ending in a dot demands a
// name without one. A question mark takes exactly one character. With several stars the matcher
// must be able to try later positions: *a*b*c finds its letters in xaxbxc but lacks the final c in
// xaxbx. An empty pattern matches only an empty name.
TEST(qxWildcard, FollowsWindowsRules)
{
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

// The same steps run on a deflated and a stored entry, since the caller must not see a difference.
// Deflate data can only be decoded from its beginning, which makes the backward seeks the harder
// case. The second argument of Seek is 0 for the start, 1 for the current position and 2 for the
// end.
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
        stream->Seek(10, 0);
        EXPECT_EQ(stream->Read(four, 4), 4);
        EXPECT_EQ(std::vector<uint8_t>(four, four + 4), std::vector<uint8_t>(data.begin() + 10, data.begin() + 14));
        // Steps back from 14, where the four-byte read ended.
        stream->Seek(2, 0);
        EXPECT_EQ(stream->ReadByte(), data[2]);
        // The byte just read moved the position from 2 to 3, so a relative step of 15000 lands on
        // 15003.
        stream->Seek(15000, 1);
        EXPECT_EQ(stream->Tell(), 15003);
        EXPECT_EQ(stream->ReadByte(), data[15003]);
        // One before the end is 19999. Reading that byte reaches 20000, where a further read
        // returns 0.
        stream->Seek(-1, 2);
        EXPECT_EQ(stream->ReadByte(), data[19999]);
        EXPECT_EQ(stream->Read(four, 4), 0);
        // Offsets from data are clamped: no giant or negative scratch buffer, just the ends of the entry.
        stream->Seek(INT32_MAX, 1);
        // The position was already 20000, so adding INT32_MAX would overflow 32 bits if it were
        // summed without care.
        EXPECT_EQ(stream->Tell(), 20000);
        stream->Seek(INT32_MIN, 0);
        EXPECT_EQ(stream->Tell(), 0);
        EXPECT_EQ(stream->ReadByte(), data[0]);
        // Jumping around means the bytes were not read once in order, and that alone must not
        // count as damage.
        EXPECT_FALSE(stream->Failed());
    }
}

// The pack is mounted by a relative name. If that name were looked up again from the new current
// directory, the search would go to Elsewhere and the entry could not be read.
TEST(qxPackSource, KeepsItsPathWhenTheCurrentDirectoryChanges)
{
    qxTestFolder folder;
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Misc/English.QXL", Bytes("packed"), true}}));
    MountGameFolder();
    std::filesystem::create_directories(folder.Path() / "Elsewhere");
    std::filesystem::current_path(folder.Path() / "Elsewhere");
    EXPECT_EQ(ReadText(u"Misc\\English.QXL"), "packed");
}

// A pack cut short anywhere is reported once and gives no entries; the loose files keep working. The cut of
// the very last byte leaves the directory whole but its last field short: minizip takes such a short read
// for success unless the engine's error test reports it.
TEST(qxPackSource, TruncatedPackIsReportedNotReadAsEmptyOrGarbage)
{
    qxTestFolder folder;
    folder.Write("Loose.TXT", "loose");
    ASSERT_TRUE(WriteZip("Full.QXP", {{"A.BIN", Counting(300), true}, {"B.BIN", Counting(300), false}}));
    const std::vector<uint8_t> full = ReadFileBytes(folder.Path() / "Full.QXP");
    const size_t central = FindRecord(full, kCentralHeader);
    ASSERT_NE(central, std::string::npos);
    // The cuts go from the first signature alone, through the middle of the file and the first
    // directory record, to the end. Taking 30 bytes off removes the 22-byte end record and the
    // last bytes of the directory before it.
    for (const size_t cut : {size_t{4}, full.size() / 2, central + 10, full.size() - 30, full.size() - 1})
    {
        WriteFileBytes(folder.Path() / "Data.QXP", std::vector<uint8_t>(full.begin(), full.begin() + cut));
        qxLogCapture log;
        // Drops the sources of the previous cut, so the pack just written is opened afresh. The
        // log capture already exists, because the damage is reported while mounting.
        RemoveAllFileSources();
        MountGameFolder();
        EXPECT_EQ(log.Count("Data.QXP^7 is damaged"), 1) << "cut at " << cut;
        EXPECT_FALSE(FileExists(u"A.BIN")) << "cut at " << cut;
        EXPECT_EQ(ReadText(u"Loose.TXT"), "loose");
    }
}

// In a stored entry a changed byte still reads normally and the length stays right, so only the
// checksum over the whole entry can reveal it.
TEST(qxPackStream, CorruptedEntryIsReported)
{
    qxTestFolder folder;
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Stored.BIN", Counting(4000), false}}));
    std::vector<uint8_t> zip = ReadFileBytes(folder.Path() / "Data.QXP");
    const size_t local = FindRecord(zip, kLocalHeader);
    ASSERT_NE(local, std::string::npos);
    // XOR with a nonzero value always changes the byte, whatever it was. With the header at offset
    // 0 this is byte 2040 of the file.
    zip[local + 30 + 10 + 2000] ^= 0x55; // a data byte: header (30) and the name "Stored.BIN" (10)
    WriteFileBytes(folder.Path() / "Data.QXP", zip);

    qxPackSource pack(u"Data.QXP");
    const std::unique_ptr<qxStream> stream = pack.Open(u"Stored.BIN");
    ASSERT_NE(stream, nullptr);
    qxLogCapture log;
    std::vector<uint8_t> buffer(4000);
    // The full count is returned although the data is bad, so a caller must ask Failed() as well
    // as compare lengths.
    EXPECT_EQ(stream->Read(buffer.data(), 4000), 4000);
    EXPECT_TRUE(stream->Failed());
    EXPECT_EQ(log.Count("Stored.BIN^7 is damaged in the pack (its checksum does not match)"), 1);
}

// The directory is left intact, so the entry is indexed and opens normally; the damage comes to
// light only when the data is decoded.
TEST(qxPackStream, DeflatedGarbageIsReported)
{
    qxTestFolder folder;
    ASSERT_TRUE(WriteZip("Data.QXP", {{"Packed.BIN", Counting(4000), true}}));
    std::vector<uint8_t> zip = ReadFileBytes(folder.Path() / "Data.QXP");
    const size_t local = FindRecord(zip, kLocalHeader);
    const size_t central = FindRecord(zip, kCentralHeader);
    // The fill stops at the directory. The first byte, 0xFF, already asks for the reserved deflate
    // block type 3, which no decoder accepts.
    for (size_t i = local + 30 + 10; i < central; ++i)
        zip[i] = 0xFF; // not a valid deflate stream
    WriteFileBytes(folder.Path() / "Data.QXP", zip);

    qxPackSource pack(u"Data.QXP");
    const std::unique_ptr<qxStream> stream = pack.Open(u"Packed.BIN");
    ASSERT_NE(stream, nullptr);
    qxLogCapture log;
    std::vector<uint8_t> buffer(4000);
    stream->Read(buffer.data(), 4000);
    // Reading again after the failure must not report the damage a second time; the count below
    // expects one line.
    stream->Read(buffer.data(), 4000);
    EXPECT_TRUE(stream->Failed());
    EXPECT_EQ(log.Count("Packed.BIN^7 is damaged in the pack"), 1);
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
    // Only directory records are edited, here and below, and the local headers stay as they were.
    // The index therefore has to judge entries by the directory. The flags are at offset 8 of a
    // record.
    zip[first + 8] |= 1; // general purpose flag: encrypted
    // A directory record has 46 fixed bytes followed by the name, and "Secret.BIN" takes 10, so
    // the next record starts 56 bytes on.
    const size_t second = first + 46 + 10;
    // 0x50 is the first byte of a record signature. The check fails if an extra field or a comment
    // has moved the second record.
    ASSERT_EQ(zip[second], 0x50);
    zip[second + 10] = 99; // compression method
    WriteFileBytes(folder.Path() / "Data.QXP", zip);

    // Created before the pack, because the entries are indexed and reported during construction.
    qxLogCapture log;
    qxPackSource pack(u"Data.QXP");
    EXPECT_EQ(pack.GetEntryCount(), 1);
    EXPECT_TRUE(pack.Exists(u"Plain.BIN"));
    // Both entries, left out for different reasons, share one line that gives their total.
    EXPECT_EQ(log.Count("2 entries are encrypted"), 1);
}

// Having no pack at all is a normal state and logs nothing, in contrast to a damaged pack.
TEST(qxPackSource, MissingPackIsSilent)
{
    qxTestFolder folder;
    qxLogCapture log;
    qxPackSource pack(u"Data.QXP");
    EXPECT_EQ(pack.GetEntryCount(), 0);
    EXPECT_TRUE(log.Lines().empty());
}

// The game folder is one level below the test folder, so Secret.TXT really exists just outside it.
// A refusal then comes from the rule and not from an absent file.
TEST(qxDiskSource, NamesLeavingTheGameFolderAreRefused)
{
    qxTestFolder folder;
    folder.Write("Game/Inside.TXT", "inside");
    folder.Write("Secret.TXT", "secret");
    std::filesystem::current_path(folder.Path() / "Game");
    MountGameFolder();
    EXPECT_EQ(ReadText(u"Inside.TXT"), "inside");
    const std::string absolute = (folder.Path() / "Secret.TXT").string();
    // The second name goes down one level and up two, which ends one level above the game folder.
    // The others are a plain step up, the real absolute path, a rooted name and a drive name.
    for (const qxString& name : {qxString(u"..\\Secret.TXT"), qxString(u"Maps\\..\\..\\Secret.TXT"),
                                 FromUtf8(absolute.c_str()), qxString(u"\\Secret.TXT"), qxString(u"C:\\Secret.TXT")})
    {
        qxLogCapture log;
        EXPECT_EQ(OpenFile(name)->GetSize(), -1) << ToUtf8(name);
        EXPECT_FALSE(FileExists(name));
        // Opening and the existence test may each log the refusal, so only a minimum is checked.
        EXPECT_GE(log.Count("is outside the game folder"), 1) << ToUtf8(name);
    }
    std::vector<qxString> names;
    // Listings obey the same rule, or this pattern would find Secret.TXT.
    EXPECT_FALSE(ListFiles(names, u"..\\*.*", false, false));
}

TEST(qxPathResolver, FindsFilesMadeJustAfterAFailedLookup)
{
    qxTestFolder folder;
    std::filesystem::create_directories(folder.Path() / "Misc");
    // With no such file, the part that exists takes its spelling from the disk and the rest stays
    // as asked, which gives a usable path for a file about to be created.
    EXPECT_EQ(qxPathResolver::Get().Resolve(u"misc\\NEW.txt"), "Misc/NEW.txt");
    folder.Write("Misc/New.TXT", "new");
    // The failed lookup just before must not be remembered, or the new file would still be
    // reported under the spelling asked for.
    EXPECT_EQ(qxPathResolver::Get().Resolve(u"misc\\NEW.txt"), "Misc/New.TXT");
    folder.Remove("Misc/New.TXT");
    folder.Write("Misc/new.TXT", "renamed");
    // The spelling found earlier is gone from the disk, so a remembered result has to be checked
    // or dropped.
    EXPECT_EQ(qxPathResolver::Get().Resolve(u"MISC\\NEW.TXT"), "Misc/new.TXT");
    // Single dots and doubled separators are removed before the lookup.
    EXPECT_EQ(qxPathResolver::Get().Resolve(u".\\Misc\\\\.\\new.txt"), "Misc/new.TXT");
}

// Stands in for the platform's registrar. It accepts only the exact spelling on disk, so success
// proves that the name was resolved before the call.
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
    SetFontRegistrar(nullptr);
    EXPECT_FALSE(RegisterFontFile(u"Fonts\\HUD Font.TTF")) << "no platform registrar yet";
    SetFontRegistrar(RecordFont);
    EXPECT_TRUE(RegisterFontFile(u"FONTS\\hud font.ttf"));
    EXPECT_FALSE(RegisterFontFile(u"Fonts\\Packed.TTF"));
    // The registrar outlives this test, so it is cleared for the tests that follow.
    SetFontRegistrar(nullptr);
}

} // namespace

// Language texts: the .QXL reader (first entry of a key wins, trailing blanks, extra characters, damaged and
// short files), the scrambling, missing keys, and choosing and switching languages.
#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/qxLanguage.h"
#include "core/qxLanguageList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using Entries = std::vector<std::pair<int32_t, qxString>>;

// A language file with entries in the given order (duplicates allowed), through the engine's writer.
std::vector<uint8_t> LanguageFile(int32_t kind, const Entries& entries)
{
    qxMemoryWriter out;
    qxLanguage::Save(out, entries, kind);
    return out.Bytes();
}

// Returns what Load returns and leaves every check to the caller. The bytes are read straight from
// memory, so no game folder has to be mounted.
bool LoadBytes(qxLanguage& language, qxLanguageTable& table, const std::vector<uint8_t>& bytes)
{
    qxMemoryStream stream(u"Misc\\Test.QXL", bytes);
    return language.Load(stream, table);
}

// Copies the collected characters into a plain vector, in their stored order, so that a test can
// compare them with a literal list.
std::vector<uint16_t> Extras(const qxLanguage& language)
{
    return std::vector<uint16_t>(language.extraCharacters.begin(), language.extraCharacters.end());
}

// Runs the same five entries through both text kinds, so the two storage forms must give the same
// texts and differ only in the extra characters.
TEST(qxLanguage, ReadsNarrowAndWideFiles)
{
    for (const int32_t kind : {qxLanguage::kNarrowTexts, qxLanguage::kWideTexts})
    {
        qxLanguageTable table;
        qxLanguage language;
        EXPECT_EQ(language.name, qxString(u"None"));
        ASSERT_TRUE(LoadBytes(
            language, table,
            LanguageFile(
                kind,
                {{5, u"first"}, {7, u"Gr\u00F6\u00DFe \u20AC  "}, {5, u"second"}, {-3, u""}, {9, u"tabs stay\t"}})));
        // A successful load replaces the initial name "None" with an empty one. A failed load
        // leaves "None" in place, as NotALanguageFileLeavesTheTableAlone checks.
        EXPECT_TRUE(language.name.IsEmpty());
        // Five entries were written, but key 5 occurs twice, which leaves 4. The negative key with
        // an empty text counts like the others.
        EXPECT_EQ(table.size(), 4u);
        EXPECT_EQ(language.GetText(5), qxString(u"first")) << "the first entry of a key wins";
        EXPECT_EQ(language.GetText(7), qxString(u"Gr\u00F6\u00DFe \u20AC")) << "Windows-1252 in 8-bit files";
        EXPECT_EQ(language.GetText(-3), qxString());
        // Only trailing blanks are cut: key 7 loses its two spaces, while the tab at the end of
        // key 9 survives.
        EXPECT_EQ(language.GetText(9), qxString(u"tabs stay\t"));
        // The euro sign is the only character at or above U+0100, and only wide files collect it.
        EXPECT_EQ(Extras(language),
                  kind == qxLanguage::kWideTexts ? std::vector<uint16_t>{0x20AC} : std::vector<uint16_t>{});
    }
}

TEST(qxLanguage, CollectsExtraCharactersOnceInOrderOfAppearance)
{
    qxLanguageTable table;
    qxLanguage language;
    ASSERT_TRUE(
        LoadBytes(language, table,
                  LanguageFile(qxLanguage::kWideTexts, {{1, u"\u0161a\u00E9"}, {2, u"\u0430\u0161"}, {3, u"plain"}})));
    // U+0161 occurs in both texts but is listed once, at its first place. U+00E9 and the plain
    // letters lie below U+0100 and are left out.
    EXPECT_EQ(Extras(language), (std::vector<uint16_t>{0x0161, 0x0430}));

    // Loading an 8-bit file afterwards leaves no extra characters.
    ASSERT_TRUE(LoadBytes(language, table, LanguageFile(qxLanguage::kNarrowTexts, {{4, u"\u0161"}})));
    EXPECT_TRUE(Extras(language).empty());
    // Windows-1252 has a code for U+0161, so the text survives the 8-bit file although the
    // character is not collected as an extra.
    EXPECT_EQ(language.GetText(4), qxString(u"\u0161"));
}

TEST(qxLanguage, StoredTextsAreScrambledAndComeBack)
{
    const qxString text = u"Press any key to continue";
    for (const int32_t kind : {qxLanguage::kNarrowTexts, qxLanguage::kWideTexts})
    {
        // The same kind must be given to Scramble and Descramble. The length does not change.
        const qxString stored = qxLanguage::Scramble(text, kind);
        EXPECT_NE(stored, text);
        EXPECT_EQ(stored.Length(), text.Length());
        EXPECT_EQ(qxLanguage::Descramble(stored, kind), text);
    }
    const std::vector<uint8_t> file = LanguageFile(qxLanguage::kNarrowTexts, {{1, text}});
    // Building the string from iterators keeps zero bytes, so the search covers the whole file and
    // not just the part before the first zero.
    EXPECT_EQ(std::string(file.begin(), file.end()).find("Press"), std::string::npos);
}

TEST(qxLanguage, MissingKeyIsReportedOnceAndDefinedAfterwards)
{
    qxLanguageTable table;
    qxLanguage language;
    ASSERT_TRUE(LoadBytes(language, table, LanguageFile(qxLanguage::kNarrowTexts, {{1, u"one"}})));
    qxLogCapture log;
    // GetText returns a reference, and the first result must still be valid after the second
    // request, because both are compared below.
    const qxString& first = language.GetText(77);
    const qxString& second = language.GetText(77);
    // The number stands between the markers ^1 and ^7, so key 77 reads ^177^7.
    EXPECT_EQ(first, qxString(u"Undefined key ^177^7"));
    // Equal addresses show that the second request finds the text stored by the first one. That is
    // also why only one line is logged.
    EXPECT_EQ(&first, &second);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "qxEngine: Requested key 77 is not in language");
    EXPECT_EQ(log.Lines()[0].level, 2);
}

// Covers a file with the wrong content and a file that does not exist. Both return false, log the
// same message and touch neither the table nor the name.
TEST(qxLanguage, NotALanguageFileLeavesTheTableAlone)
{
    qxTestFolder folder;
    folder.Write("Misc/Bad.QXL", "QX3 and then some more bytes");
    MountGameFolder();
    qxLanguageTable table{{1, u"kept"}};
    qxLanguage language;
    qxLogCapture log;
    EXPECT_FALSE(language.Load(u"Misc\\Bad.QXL", table));
    EXPECT_FALSE(language.Load(u"Misc\\Missing.QXL", table));
    EXPECT_EQ(table, (qxLanguageTable{{1, u"kept"}}));
    EXPECT_EQ(language.name, qxString(u"None"));
    EXPECT_EQ(log.Count("Misc\\Bad.QXL is NOT a QXL File"), 1);
    EXPECT_EQ(log.Count("Misc\\Missing.QXL is NOT a QXL File"), 1);
}

// Every prefix of a file loads without a fault and keeps exactly the entries that were complete; a count
// that promises more entries than the file holds ends at the end of the data instead of looping on.
TEST(qxLanguage, ShortOrDamagedFilesStopCleanly)
{
    for (const int32_t kind : {qxLanguage::kNarrowTexts, qxLanguage::kWideTexts})
    {
        const std::vector<uint8_t> full = LanguageFile(kind, {{1, u"alpha"}, {2, u"beta"}, {3, u"gamma"}});
        const size_t unit = kind == qxLanguage::kWideTexts ? 2 : 1;
        // Offsets at which each entry is complete: a 19-byte header, then 8 bytes of key and
        // length plus the text for each entry. For 8-bit texts "alpha" ends at 19 + 8 + 5 = 32 and
        // "beta" at 19 + 16 + 9 = 44; for wide texts the ends are 37 and 53.
        const size_t ends[] = {19 + 8 + 5 * unit, 19 + 16 + 9 * unit, full.size()};
        for (size_t cut = 0; cut <= full.size(); ++cut)
        {
            qxLanguageTable table;
            qxLanguage language;
            // The result is ignored on purpose, since the cuts run from an empty file to the full
            // one and only the number of entries kept matters here.
            LoadBytes(language, table, std::vector<uint8_t>(full.begin(), full.begin() + cut));
            size_t complete = 0;
            // Counts the entries that end at or before the cut. With 8-bit texts a cut of 40 gives
            // 1, because 32 fits and 44 does not.
            while (complete < 3 && ends[complete] <= cut)
                ++complete;
            EXPECT_EQ(table.size(), complete) << "kind " << kind << " cut " << cut;
        }
    }
    std::vector<uint8_t> huge = LanguageFile(qxLanguage::kNarrowTexts, {{1, u"one"}});
    // Bytes 15 to 18 are the last four of the header and hold the entry count, lowest byte first.
    // FF FF FF 7F makes it 2147483647, the largest signed 32-bit value.
    huge[15] = 0xFF;
    huge[16] = 0xFF;
    huge[17] = 0xFF;
    huge[18] = 0x7F;
    qxLanguageTable table;
    qxLanguage language;
    qxLogCapture log;
    // A count that is too high is not a failure: the one complete entry stays usable, Load returns
    // true and a single line reports the damage.
    EXPECT_TRUE(LoadBytes(language, table, huge));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(log.Count("ends early or is damaged"), 1);
}

TEST(qxLanguage, UnknownTextKindGivesNoEntries)
{
    qxLanguageTable table;
    qxLanguage language;
    // Kind 2 is neither of the two known kinds. The file is still accepted as a language file, so
    // Load returns true, but none of its entries are kept.
    EXPECT_TRUE(LoadBytes(language, table, LanguageFile(2, {{1, u"x"}})));
    EXPECT_TRUE(table.empty());
}

// Gives each test one 8-bit file, one wide file and one that is no language file. Sorted, they get
// the indices 0 for Broken, 1 for Czech and 2 for English, which the tests below use as plain
// numbers.
class LanguageListTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_folder.Write("Misc/English.QXL", LanguageFile(qxLanguage::kNarrowTexts, {{1, u"Yes"}, {2, u"Only English"}}));
        m_folder.Write("Misc/Czech.qxl", LanguageFile(qxLanguage::kWideTexts, {{1, u"Ano"}, {3, u"Jen \u010Desky"}}));
        m_folder.Write("Misc/Broken.QXL", "not a language");
        MountGameFolder();
        m_list.Scan();
    }

    qxTestFolder m_folder;
    qxLanguageList m_list;
};

// Scan lists files by name without checking their content, so the broken one appears too, and the
// lower-case extension of Czech.qxl is accepted.
TEST_F(LanguageListTest, ListsTheLanguageFilesSorted)
{
    std::vector<std::string> files;
    for (const qxString& file : m_list.GetFiles())
        files.push_back(ToUtf8(file));
    EXPECT_EQ(files, (std::vector<std::string>{"Misc\\Broken.QXL", "Misc\\Czech.qxl", "Misc\\English.QXL"}));
}

TEST_F(LanguageListTest, SelectsByBareNameAndFallsBackToTheFirstFile)
{
    qxLogCapture log;
    // The bare name matches Misc\English.QXL without folder or extension and regardless of case.
    EXPECT_TRUE(m_list.Select(u"english"));
    EXPECT_EQ(m_list.GetCurrentIndex(), 2);
    EXPECT_EQ(m_list.GetText(1), qxString(u"Yes"));
    EXPECT_EQ(log.Count("ENGINE: Language = Misc\\English.QXL"), 1);

    qxLanguageList fresh;
    fresh.Scan();
    // An unknown name returns false even when a fallback is tried. The fallback is index 0, which
    // is the broken file.
    EXPECT_FALSE(fresh.Select(u"Klingon"));
    // The first file is broken, so nothing is in use and the table stays empty.
    EXPECT_EQ(fresh.GetCurrentIndex(), -1);
    EXPECT_TRUE(fresh.Load(1));
    EXPECT_FALSE(fresh.Select(u"Klingon"));
    EXPECT_EQ(fresh.GetCurrentIndex(), 1) << "a language in use stays in use";
}

TEST_F(LanguageListTest, SwitchingLanguageStartsFromAnEmptyTable)
{
    ASSERT_TRUE(m_list.Select(u"ENGLISH"));
    EXPECT_EQ(m_list.GetText(2), qxString(u"Only English"));
    // This request stores a placeholder in the English table, so the switch below has more than
    // file entries to clear away.
    EXPECT_EQ(m_list.GetText(5), qxString(u"Undefined key ^15^7"));

    ASSERT_TRUE(m_list.Select(u"Czech"));
    EXPECT_EQ(m_list.GetText(1), qxString(u"Ano"));
    EXPECT_EQ(m_list.GetText(3), qxString(u"Jen \u010Desky"));
    EXPECT_EQ(m_list.GetText(2), qxString(u"Undefined key ^12^7")) << "no English text lingers";
    EXPECT_EQ(Extras(m_list.GetLanguage()), std::vector<uint16_t>{0x010D});

    // A file that fails to load keeps the language in use.
    EXPECT_FALSE(m_list.Load(0));
    EXPECT_EQ(m_list.GetCurrentIndex(), 1);
    EXPECT_EQ(m_list.GetText(1), qxString(u"Ano"));
    // Three files give the indices 0 to 2, so 3 is the first one out of range and is refused.
    EXPECT_FALSE(m_list.Load(3));
}

} // namespace

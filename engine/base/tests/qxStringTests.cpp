// Tests of qxString: searches, sub-strings, trimming, number parsing, the Windows-1252 and UTF-8
// conversions and the path split.
#include "base/qxString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

namespace
{

// Switches the process to a locale whose decimal separator is a comma for the scope of a test.
class CommaLocale
{
  public:
    // A null locale argument only queries. The name is copied into a string because a later
    // setlocale call may overwrite the returned buffer.
    CommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        // When the locale is not installed, setlocale returns null and leaves the current one in
        // place, so restoring it in the destructor does no harm.
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool Active() const { return m_active; }

  private:
    std::string m_previous;
    bool m_active = false;
};

// Builds the copy from Length instead of stopping at a zero, so embedded and trailing zero units
// take part in the comparisons.
std::u16string View(const qxString& s)
{
    return std::u16string(s.c_str(), static_cast<size_t>(s.Length()));
}

} // namespace

TEST(qxString, ComparesByCodeUnit)
{
    EXPECT_TRUE(qxString("abc") == qxString(u"abc"));
    EXPECT_TRUE(qxString("abc") != qxString("abd"));
    EXPECT_FALSE(qxString("abc") == qxString(u"abc\0", 4));       // a trailing zero unit is a character
    EXPECT_TRUE(qxString("ab") < qxString("abc"));                // a proper prefix first
    EXPECT_TRUE(qxString("B") < qxString("a"));                   // no case folding
    EXPECT_TRUE(qxString(u"\xD83D\xDE00") < qxString(u"\xFFFD")); // by unit, not by code point
    EXPECT_FALSE(qxString("abc") < qxString("abc"));

    const std::map<qxString, int> ordered{{"b", 2}, {"a", 1}, {"ab", 3}};
    EXPECT_EQ(View(ordered.begin()->first), u"a");
    // A key made from narrow text and one made from UTF-16 must hash and compare alike, so the
    // increment finds the existing entry and leaves 1 + 1 = 2.
    std::unordered_map<qxString, int> hashed{{"Maps", 1}};
    hashed[qxString(u"Maps")] += 1;
    EXPECT_EQ(hashed.size(), 1u);
    EXPECT_EQ(hashed["Maps"], 2);
}

TEST(qxString, StartsAndEndsWith)
{
    const qxString s("Data\\Cars");
    EXPECT_TRUE(s.StartsWith("Data"));
    EXPECT_TRUE(s.EndsWith("Cars"));
    EXPECT_TRUE(s.StartsWith(""));
    EXPECT_TRUE(s.EndsWith(""));
    EXPECT_TRUE(qxString().EndsWith(""));
    // A pattern longer than the string cannot match; here the whole string agrees and only the
    // extra backslash differs.
    EXPECT_FALSE(s.StartsWith("Data\\Cars\\"));
    EXPECT_FALSE(s.EndsWith("xData\\Cars"));
    EXPECT_FALSE(s.EndsWith("cars"));
}

TEST(qxString, AppendGrowsAndSurvivesAliasing)
{
    qxString s("ab");
    s += s; // the source is the storage that grows
    EXPECT_EQ(View(s), u"abab");
    for (int i = 0; i < 100; ++i)
        s += u'x';
    EXPECT_EQ(s.Length(), 104);
    // Indexing at Length is allowed and gives the terminating zero: 4 units plus 100 appended make
    // 104.
    EXPECT_EQ(s[104], 0);
    // The expected literal is split because "\xE9b" would be read as one hex escape.
    EXPECT_EQ(View(qxString("a") + u"\xE9" + "b"), u"a\xE9"
                                                   u"b");
    qxString moved(std::move(s));
    EXPECT_EQ(moved.Length(), 104);
    EXPECT_EQ(s.Length(), 0); // NOLINT: a moved-from string is empty and usable
    EXPECT_EQ(s.c_str()[0], 0);
}

TEST(qxString, CStrLengthOfAFilledBuffer)
{
    qxString buffer;
    // Resize fills the new units with zeros. CStrLength stops at the first zero, so after two
    // units are written it gives 2 while Length stays 16.
    buffer.Resize(16);
    EXPECT_EQ(buffer.CStrLength(), 0);
    buffer.Data()[0] = u'C';
    buffer.Data()[1] = u':';
    EXPECT_EQ(buffer.Length(), 16);
    EXPECT_EQ(buffer.CStrLength(), 2);
    EXPECT_EQ(View(buffer.Substring({0, buffer.CStrLength()})), u"C:");
    EXPECT_EQ(qxString("abc").CStrLength(), 3);
}

TEST(qxString, CharSearchesDifferOnAMiss)
{
    const qxString s("a.b.c");
    struct Case
    {
        char16_t unit;
        int32_t n;
        int32_t forward;
        int32_t reverse;
    };
    // n counts matches from 1, from the front or from the back, and 0 acts as 1. On a miss the
    // forward search returns the length, here 5, and the reverse one -1, so callers must test the
    // two differently.
    const Case cases[] = {
        {u'.', 1, 1, 3}, {u'.', 2, 3, 1}, {u'.', 3, 5, -1}, {u'z', 1, 5, -1}, {u'a', 1, 0, 0}, {u'.', 0, 1, 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(s.FindChar(c.unit, c.n), c.forward) << char(c.unit) << c.n;
        EXPECT_EQ(s.FindCharReverse(c.unit, c.n), c.reverse) << char(c.unit) << c.n;
    }
    EXPECT_EQ(qxString().FindChar(u'a'), 0);
    EXPECT_EQ(qxString().FindCharReverse(u'a'), -1);
}

TEST(qxString, StringSearches)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        int32_t n;
        int32_t forward;
        int32_t reverse;
    };
    // In "aaa" the pattern "aa" matches at 0 and 1, so the second match is 1 going forward and 0
    // in reverse. An empty pattern found in reverse starts at the last character, 2 in "abc", not
    // at the length.
    const Case cases[] = {
        {"abcabc", "bc", 1, 1, 4},  {"abcabc", "bc", 2, 4, 1},
        {"abcabc", "bc", 3, 6, -1}, {"aaa", "aa", 2, 1, 0}, // overlapping matches count
        {"abc", "", 1, 0, 2},                               // an empty pattern matches everywhere
        {"abc", "", 9, 3, -1},                              //
        {"", "", 1, 0, -1},                                 // an empty string: forward 0, reverse -1
        {"", "a", 1, 0, -1},                                //
        {"ab", "abc", 1, 2, -1},                            // a pattern longer than the text
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(qxString(c.text).Find(c.pattern, c.n), c.forward) << c.text << " / " << c.pattern << " " << c.n;
        EXPECT_EQ(qxString(c.text).FindReverse(c.pattern, c.n), c.reverse) << c.text << " / " << c.pattern;
    }
}

TEST(qxString, SubstringsClipToTheString)
{
    const qxString s("abcde");
    struct Case
    {
        qxStringRange range;
        const char16_t* expected;
    };
    // A negative start still uses up the count: {-2, 3} covers positions -2 to 0, of which only 0
    // exists, giving "a". A count of zero or less gives an empty string.
    const Case cases[] = {
        {{3, 100}, u"de"}, {{0, 5}, u"abcde"}, {{1, 2}, u"bc"}, {{5, 1}, u""},
        {{9, 1}, u""},     {{2, 0}, u""},      {{2, -1}, u""},  {{-2, 3}, u"a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(View(s.Substring(c.range)), c.expected) << c.range.start << "," << c.range.count;
    EXPECT_EQ(View(s.SubstringFrom(3)), u"de");
    EXPECT_EQ(View(s.SubstringFrom(5)), u"");
    EXPECT_EQ(View(s.SubstringFrom(6)), u"");
    // Without a count, a negative start simply yields the whole string.
    EXPECT_EQ(View(s.SubstringFrom(-1)), u"abcde");
}

TEST(qxString, TrimRemovesBlanksAndZerosButNotTabs)
{
    // The length is passed explicitly because the text holds zero units that would otherwise end
    // it.
    const qxString blanks(u" \0 \0", 4);
    EXPECT_EQ(blanks.Trim().Length(), 0);
    EXPECT_EQ(blanks.TrimLeft().Length(), 0);
    EXPECT_EQ(blanks.TrimRight().Length(), 0);

    // Nine units. Each side loses one zero and one blank and stops at the tab, so trimming one
    // side leaves 7 units and trimming both leaves 5.
    const qxString padded(u"\0 \tab \t \0", 9);
    EXPECT_EQ(View(padded.TrimLeft()), std::u16string(u"\tab \t \0", 7));
    EXPECT_EQ(View(padded.TrimRight()), std::u16string(u"\0 \tab \t", 7));
    EXPECT_EQ(View(padded.Trim()), u"\tab \t");
}

TEST(qxString, ToUpperChangesOnlyAsciiLetters)
{
    qxString s(u"az AZ 09 \xE9\xDF\x0101 {}`");
    s.ToUpper();
    EXPECT_EQ(View(s), u"AZ AZ 09 \xE9\xDF\x0101 {}`");
}

TEST(qxString, ToIntReadsLikeWtoi)
{
    struct Case
    {
        const char* text;
        int32_t position;
        int32_t expected;
    };
    // The position is where parsing starts; one at the end or before the start gives 0 instead of
    // reading outside. Leading blanks, tabs and line breaks are skipped, but a sign must touch its
    // digits, so "- 5" is 0.
    const Case cases[] = {
        {"42", 0, 42},
        {" \t\n-17xyz", 0, -17},
        {"+8", 0, 8},
        {"x12", 0, 0},
        {"x12", 1, 12},
        {"- 5", 0, 0},
        {"", 0, 0},
        {"12", 2, 0},
        {"12", -1, 0},
        {"2147483647", 0, INT32_MAX},
        {"2147483648", 0, INT32_MAX}, // saturates
        {"99999999999999999999999", 0, INT32_MAX},
        {"-2147483648", 0, INT32_MIN},
        {"-2147483649", 0, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qxString(c.text).ToInt(c.position), c.expected) << c.text;
}

TEST(qxString, ToFloatReadsDecimalOnly)
{
    struct Case
    {
        const char* text;
        int32_t position;
        float expected;
    };
    // Parsing takes the longest valid decimal prefix: "1e" and "1e+" lack exponent digits and give
    // 1, "0x1A" stops at the x and gives 0, and "1,5" stops at the comma. Words such as INF and
    // nan are not numbers here.
    const Case cases[] = {
        {"1.5", 0, 1.5f}, {"  -2.5e3x", 0, -2500.0f}, {".25", 0, 0.25f},  {"7.", 0, 7.0f},  {"1e", 0, 1.0f},
        {"1e+", 0, 1.0f}, {"2E-1", 0, 0.2f},          {"x3.5", 1, 3.5f},  {"INF", 0, 0.0f}, {"-infinity", 0, 0.0f},
        {"nan", 0, 0.0f}, {"0x1A", 0, 0.0f},          {"0x1p3", 0, 0.0f}, {".", 0, 0.0f},   {"-", 0, 0.0f},
        {"", 0, 0.0f},    {"1e-60", 0, 0.0f},         {"3", 5, 0.0f},     {"1,5", 0, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qxString(c.text).ToFloat(c.position), c.expected) << c.text;
    // Values too large for a float become infinity with their sign, unlike ToInt, which stops at
    // the limits of its range.
    EXPECT_EQ(qxString("1e999").ToFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(qxString("-1e40").ToFloat(), -std::numeric_limits<float>::infinity());
}

TEST(qxString, ToFloatIgnoresTheProcessLocale)
{
    const CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/install-deps.sh generates it)";
    // Proves the locale switch took effect; otherwise the checks below would pass without testing
    // anything.
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0); // the runtime's own parser now wants a comma
    EXPECT_EQ(qxString("1.5").ToFloat(), 1.5f);
    EXPECT_EQ(qxString("1,5").ToFloat(), 1.0f);
}

TEST(qxString, ToHex)
{
    struct Case
    {
        const char* text;
        uint32_t expected;
    };
    // Unlike ToInt, no blank or sign is skipped, so " 1A" and "-1" give 0. Of nine digits the last
    // eight remain, since each further digit shifts the oldest out.
    const Case cases[] = {
        {"1a", 26},
        {"0x1A", 26},
        {"1AZZ", 26},
        {"0X", 0},
        {"", 0},
        {"G1", 0},
        {"ffffffff", 0xFFFFFFFF},
        {"123456789", 0x23456789}, // wraps at 32 bits
        {" 1A", 0},
        {"-1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qxString(c.text).ToHex(), c.expected) << c.text;
}

TEST(qxString, WidenStringTakesExactlyTheGivenBytes)
{
    EXPECT_EQ(View(WidenString("abcdef", 3)), u"abc");
    EXPECT_EQ(View(qxString("abcdef", 3)), u"abc");
    EXPECT_EQ(View(WidenString("abcdef")), u"abcdef");
    // With an explicit count a zero byte is ordinary content, and a count of 0 means no bytes at
    // all, not the whole text.
    EXPECT_EQ(View(WidenString("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(WidenString(nullptr).Length(), 0);
    EXPECT_EQ(WidenString("abc", 0).Length(), 0);
}

TEST(qxString, Windows1252RoundTripsEveryByte)
{
    // Byte 0x81 has no character in Windows-1252 and is passed through as U+0081, which lets every
    // byte survive the round trip.
    EXPECT_EQ(View(WidenString("\x80\x9F\xE9\x81")), u"\x20AC\x0178\x00E9\x0081");
    std::string bytes;
    // Starts at 1 because a zero byte would end the C string handed to WidenString, which leaves
    // 255 bytes.
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    const qxString wide = WidenString(bytes.c_str());
    EXPECT_EQ(wide.Length(), 255);
    EXPECT_EQ(NarrowString(wide), bytes);

    // Units the code page lacks become '?', one per unit (a surrogate pair gives two).
    EXPECT_EQ(NarrowString(qxString(u"A\x0100\x20AC\xD83D\xDE00")), "A?\x80??");
    char* const allocated = NarrowStringAlloc(qxString(u"\x20AC"
                                                       u"5"));
    EXPECT_STREQ(allocated, "\x80"
                            "5");
    // The buffer belongs to the caller and is released with free, not delete.
    std::free(allocated);
}

TEST(qxString, Utf8Conversions)
{
    const qxString mixed(u"a\xE9\x20AC\xD83D\xDE00"); // 1, 2, 3 and 4 bytes in UTF-8
    const std::string utf8 = ToUtf8(mixed);
    EXPECT_EQ(utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(FromUtf8(utf8.c_str()), mixed);
    EXPECT_EQ(View(FromUtf8("abc", 2)), u"ab");

    // Unpaired surrogates cannot be encoded.
    EXPECT_EQ(ToUtf8(qxString(u"\xD83D"
                              u"a\xDE00")),
              "\xEF\xBF\xBD"
              "a\xEF\xBF\xBD");
    struct Case
    {
        const char* bytes;
        const char16_t* expected;
    };
    // A sequence cut short gives one U+FFFD for its valid start, so E2 82 counts once and the byte
    // after it is kept. Where the second byte can never follow the first, as in C0 AF or ED A0,
    // each byte is replaced on its own.
    const Case invalid[] = {
        {"\x80", u"\xFFFD"},                               // stray continuation byte
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                     // overlong '/'
        {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},           // overlong, three bytes
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // beyond U+10FFFF
        {"\xE2\x82", u"\xFFFD"},                           // truncated at the end
        {"\xE2\x82x", u"\xFFFDx"},                         // truncated before a valid byte
        {"\xF0\x9F\x98", u"\xFFFD"},                       //
        {"\xFF"
         "a",
         u"\xFFFD"
         u"a"},
    };
    for (const Case& c : invalid)
        EXPECT_EQ(View(FromUtf8(c.bytes)), c.expected) << c.bytes;
}

TEST(qxString, SplitPath)
{
    struct Case
    {
        const char* path;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* extension;
    };
    // The folder keeps its final backslash, and the last dot after it separates the extension.
    // That dot is in neither part, so "x." and a plain "x" would split alike.
    const Case cases[] = {
        {"Maps\\World.QXW", u"Maps\\", u"World", u"QXW"},
        {"A.B\\C\\readme", u"A.B\\C\\", u"readme", u""}, // a dot in a folder is no extension
        {"name.tar.gz", u"", u"name.tar", u"gz"},
        {"Sounds\\", u"Sounds\\", u"", u""},
        {"x.", u"", u"x", u""},
        {"", u"", u"", u""},
    };
    for (const Case& c : cases)
    {
        const qxPathParts parts = SplitPath(c.path);
        EXPECT_EQ(View(parts.folder), c.folder) << c.path;
        EXPECT_EQ(View(parts.name), c.name) << c.path;
        EXPECT_EQ(View(parts.extension), c.extension) << c.path;
    }
}

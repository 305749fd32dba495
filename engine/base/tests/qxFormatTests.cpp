// Tests of FormatString: the 1023-unit limit, Windows wide semantics of %s and %c, numbers with flags,
// width and precision, bad formats and mismatched arguments.
#include "base/qxFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace
{

// Takes the length from Length() rather than from a terminator, so a wrong length shows up in the
// comparison as well as wrong characters.
std::u16string AsUtf16(const qxString& s)
{
    return std::u16string(s.c_str(), static_cast<size_t>(s.Length()));
}

struct Case
{
    // Already formatted when the table is built: every FormatString call in a list runs before
    // ExpectAll looks at the first row.
    qxString result;
    const char16_t* expected;
};

void ExpectAll(std::initializer_list<Case> cases)
{
    // Rows have no names, so a failure reports the zero-based position in the list. EXPECT_EQ lets
    // the remaining rows run after a mismatch.
    int index = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(AsUtf16(c.result), c.expected) << "case " << index;
        ++index;
    }
}

// Formats through the V form, as a caller forwarding its own arguments would.
qxString Forwarded(const char* format, qxFormatArgs args)
{
    return FormatStringV(format, args);
}

} // namespace

TEST(FormatString, ResultOfMoreThan1023UnitsIsEmpty)
{
    // 1023 units is the longest result accepted and 1024 the first one refused. The pair sits on
    // either side of that edge.
    const qxString fits(std::u16string(1023, u'x').c_str());
    const qxString tooLong(std::u16string(1024, u'x').c_str());
    EXPECT_EQ(FormatString("%s", fits).Length(), 1023);
    EXPECT_EQ(FormatString("%s", tooLong).Length(), 0);
    // The limit applies to the whole result, not to one argument: 1023 units plus "!" make 1024.
    // The result is then empty, not cut short.
    EXPECT_EQ(FormatString("%s!", fits).Length(), 0);
    // Padding counts towards the limit: "5" with 1022 spaces is exactly 1023 units.
    EXPECT_EQ(FormatString("%1023d", 5).Length(), 1023);
    EXPECT_EQ(FormatString("%1024d", 5).Length(), 0);
    EXPECT_EQ(FormatStringW(std::u16string(1023, u'y').c_str()).Length(), 1023); // plain text counts too
    EXPECT_EQ(FormatStringW(std::u16string(1024, u'y').c_str()).Length(), 0);
    // One digit, the point and 1100 decimals need 1102 units. The huge precision on the next line
    // must end the same way, as an empty string.
    EXPECT_EQ(FormatString("%.1100f", 1.0).Length(), 0);
    EXPECT_EQ(FormatString("%.999999999f", 1.0).Length(), 0);
    // 309 digits before the point, the point itself and 6 decimals make 316.
    EXPECT_EQ(FormatString("%f", 1e308).Length(), 316); // long but within the limit
}

TEST(FormatString, StringsAreUtf16)
{
    const qxString smiley(u"<\xD83D\xDE00>"); // a non-BMP character takes two units
    // Width and precision count UTF-16 units. The smiley string has 4, so %6s adds two spaces,
    // %-5s adds one and %.3s keeps "<" and the whole pair. The argument's own type decides how it
    // is read, whatever the prefix: %ls accepts a narrow string and %hs a wide one. The narrow
    // byte 0x80 becomes U+20AC, as in Windows-1252. The split literal keeps the "A" from being
    // read as another hex digit of \x20AC.
    ExpectAll({
        {FormatString("%s", smiley), u"<\xD83D\xDE00>"},
        {FormatString("[%6s]", smiley), u"[  <\xD83D\xDE00>]"},
        {FormatString("[%-5s]", smiley), u"[<\xD83D\xDE00>\x20]"},
        {FormatString("%.3s", smiley), u"<\xD83D\xDE00"},
        {FormatString("%S|%ls|%hs|%ws", u"w", "n", smiley, "\x80"), u"w|n|<\xD83D\xDE00>|\x20AC"},
        {FormatString("%s", static_cast<const char*>(nullptr)), u"(null)"},
        {FormatString("%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {FormatString("%.2s", "abc"), u"ab"},
        {FormatString("%c%c%c", u'\x20AC', 'A', '\x80'), u"\x20AC"
                                                         u"A\x20AC"},
        {FormatString("[%3c|%-3c]", u'a', u'b'), u"[  a|b  ]"},
        {FormatStringW(u"\xE9%s", "\xE9"), u"\xE9\xE9"},
        {FormatString("caf\xE9 %d%%", 5), u"caf\xE9 5%"},
    });
}

TEST(FormatString, IntegersWithFlagsWidthAndPrecision)
{
    // Precision is a minimum digit count and turns off zero padding, so %06.3d of 7 is "   007".
    // Zero with precision 0 prints nothing, except that %#.0o still gives "0". The 0x prefix is
    // part of the width: %#06x of 255 is "0x00ff". Each '*' takes its argument before the value; a
    // negative width aligns left and a negative precision is ignored.
    ExpectAll({
        {FormatString("%d|%i|%u", 42, -42, 42u), u"42|-42|42"},
        {FormatString("[%5d|%-5d|%05d]", 42, 42, -42), u"[   42|42   |-0042]"},
        {FormatString("[%+d|% d|%+d|% d]", 7, 7, -7, 0), u"[+7| 7|-7| 0]"},
        {FormatString("[%.3d|%6.3d|%06.3d]", 7, -7, 7), u"[007|  -007|   007]"},
        {FormatString("[%.0d|%.0x|%#.0o]", 0, 0, 0), u"[||0]"},
        {FormatString("%x|%X|%#x|%#X|%#x", 255, 255, 255, 255, 0), u"ff|FF|0xff|0XFF|0"},
        {FormatString("%o|%#o|%#o", 8, 8, 0), u"10|010|0"},
        {FormatString("[%#06x|%-#6x]", 255, 255), u"[0x00ff|0xff  ]"},
        {FormatString("%*d|%-*d|%.*d", 4, 1, 3, 2, 3, 5), u"   1|2  |005"},
        {FormatString("[%*d|%.*d]", -4, 1, -1, 5), u"[1   |5]"},
        {FormatString("%ld %lld %I64d %hd %I64u %zu", 1, 2LL, int64_t{3}, short{4}, uint64_t{5}, size_t{6}),
         u"1 2 3 4 5 6"},
        // Each integer keeps the width of its own type, as C varargs would.
        {FormatString("%d|%X|%u", 0xFFFFFFFFu, -1, -1), u"-1|FFFFFFFF|4294967295"},
        {FormatString("%d|%x", INT64_MIN, int64_t{-1}), u"-9223372036854775808|ffffffffffffffff"},
        {FormatString("%u|%d|%x", UINT64_MAX, static_cast<unsigned char>(200), short{-1}),
         u"18446744073709551615|200|ffffffff"},
        {FormatString("%d", true), u"1"},
    });
    // A scoped enum has no implicit conversion to an integer, so it has to be accepted as an
    // argument in its own right. The negative value checks that the sign survives.
    enum class Colour : int16_t
    {
        Red = -3
    };
    EXPECT_EQ(AsUtf16(FormatString("%d", Colour::Red)), u"-3");
}

TEST(FormatString, FloatingPoint)
{
    // The conversion's letter case picks "inf" or "INF", and the 0 flag pads these values with
    // spaces: %06f gives "   inf".
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ties round to even, so %.0f of 2.5 is "2", and '#' keeps the point in "3.". %g changes to an
    // exponent below 1e-4 or once the exponent reaches the precision: 123456 stays plain, while
    // 1234567 becomes 1.23457e+06.
    ExpectAll({
        {FormatString("%f|%.2f|%.0f|%#.0f", 3.14159, 3.14159, 2.5, 3.0), u"3.141590|3.14|2|3."},
        {FormatString("%e|%.2E|%e", 1500.0, 0.000123, 1e100), u"1.500000e+03|1.23E-04|1.000000e+100"},
        {FormatString("%g|%g|%g|%g", 0.0001, 0.00001, 123456.0, 1234567.0), u"0.0001|1e-05|123456|1.23457e+06"},
        {FormatString("%g|%#g|%.3G|%g", 2.5, 2.5, 1e-10, 100.0), u"2.5|2.50000|1E-10|100"},
        {FormatString("[%8.3f|%-8.3f|%08.3f|%+.1f|% .1f]", 2.0, 2.0, -2.0, 1.0, 1.0),
         u"[   2.000|2.000   |-002.000|+1.0| 1.0]"},
        {FormatString("%f|%F|%e|%E|%g|%G", inf, inf, -inf, nan, nan, -inf), u"inf|INF|-inf|NAN|nan|-INF"},
        {FormatString("[%06f|%+f|%-5f]", inf, inf, nan), u"[   inf|+inf|nan  ]"},
        {FormatString("%.1f|%f|%.0e", -0.0, 1.5f, 0.0), u"-0.0|1.500000|0e+00"},
        {FormatString("%.*f", 3, 1.0), u"1.000"},
        {FormatString("%Lf", 1.25L), u"1.250000"},
    });
}

TEST(FormatString, FloatsIgnoreTheProcessLocale)
{
    // A null locale only queries the current one. The text is copied because a later setlocale
    // call may overwrite the returned buffer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so a formatter that followed the locale would give "1,50". A
    // failed setlocale changes nothing, so the skip has nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/install-deps.sh generates it)";
    const qxString text = FormatString("%.2f|%g|%e", 1.5, 0.25, 2.0);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(AsUtf16(text), u"1.50|0.25|2.000000e+00");
}

TEST(FormatString, Pointers)
{
    int value = 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(&value);
    char expected[32];
    // The expected form is 16 upper-case hex digits, zero filled and without a 0x prefix.
    std::snprintf(expected, sizeof(expected), "%016llX", static_cast<unsigned long long>(address));
    EXPECT_EQ(AsUtf16(FormatString("%p", &value)), AsUtf16(WidenString(expected)));
    EXPECT_EQ(AsUtf16(FormatString("%p|%p", nullptr, static_cast<const void*>(nullptr))),
              u"0000000000000000|0000000000000000");
    // The 16 digits count as one field, so a width of 20 adds four spaces.
    EXPECT_EQ(AsUtf16(FormatString("[%20p]", nullptr)), u"[    0000000000000000]");
}

TEST(FormatString, BadFormatsGiveAnEmptyString)
{
    // Each format gets the single argument 1. Some stop before a conversion letter, some use a
    // letter that is refused, and "%d %d" runs out of arguments. In "%*d" and "%.*d" the 1 is used
    // up by the '*', which leaves no value to print.
    const char* const bad[] = {
        "%", "abc %", "%d %d", "%n", "%a", "%k", "%5", "%*d", "%.*d", "%ll", "%I64",
    };
    for (const char* format : bad)
        EXPECT_EQ(FormatString(format, 1).Length(), 0) << format;
    EXPECT_EQ(FormatString("%*d", "x", 5).Length(), 0); // a '*' wants an integer
    EXPECT_EQ(FormatStringV(nullptr, {}).Length(), 0);
    EXPECT_EQ(AsUtf16(FormatString("no conversions", 1, 2)), u"no conversions"); // extra arguments are ignored
    EXPECT_EQ(AsUtf16(FormatString("")), u"");
    EXPECT_EQ(AsUtf16(FormatString("%%")), u"%");
}

TEST(FormatString, MismatchedArgumentsPrintInTheirOwnForm)
{
    int value = 0;
    // The argument's type wins over the conversion letter, but width and precision still apply:
    // "de" under %5x is padded to five units, and 0.125 under %.2x becomes 0.12. A floating value
    // under an integer or string conversion prints in the short %g style, so 2.5 is not
    // "2.500000".
    ExpectAll({
        {FormatString("[%d|%5x]", "abc", qxString("de")), u"[abc|   de]"},
        {FormatString("%s|%s|%s", 12, -3, 7u), u"12|-3|7"},
        {FormatString("%d|%.2x", 2.5, 0.125), u"2.5|0.12"},
        {FormatString("%f|%e", 3, 4u), u"3|4"},
        {FormatString("%s", 1.5), u"1.5"},
        {FormatString("%c", "text"), u"text"},
    });
    // The address is known only at run time, so the same address passed as an integer supplies the
    // expected text.
    EXPECT_EQ(AsUtf16(FormatString("%x", &value)), AsUtf16(FormatString("%x", reinterpret_cast<uintptr_t>(&value))));
    EXPECT_EQ(FormatString("%s", &value).Length(), 16); // a pointer prints as %p
}

TEST(FormatString, VariantsForwardTheSameArguments)
{
    // One argument array serves all three calls. subspan(1) drops the 7, so the lone %s receives
    // "seven".
    const qxFormatArg args[] = {MakeFormatArg(7), MakeFormatArg(u"seven")};
    EXPECT_EQ(AsUtf16(Forwarded("%d=%s", args)), u"7=seven");
    EXPECT_EQ(AsUtf16(FormatStringWV(u"%s/", qxFormatArgs(args).subspan(1))), u"seven/");
    EXPECT_EQ(AsUtf16(FormatStringWV(u"%d/%s", args)), u"7/seven");
}

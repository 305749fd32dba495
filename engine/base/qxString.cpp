// qxString operations and the narrow-text conversions (Windows-1252 and UTF-8).
#include "base/qxString.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string_view>

namespace
{

// Counts the units before the first zero. The text must not be null, which the constructor checks
// before it calls.
int32_t UnitLength(const char16_t* text)
{
    int32_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// A negative length means the text ends at its zero byte. Null counts as empty whatever the
// length, so WidenString and FromUtf8 accept it.
int32_t NarrowLength(const char* text, int32_t length)
{
    if (text == nullptr)
        return 0;
    return length < 0 ? static_cast<int32_t>(std::strlen(text)) : length;
}

bool IsAsciiSpace(char16_t unit)
{
    // The range runs from 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

// Where a number is read from: position, then past ASCII white space. Null when position is outside the text.
const char16_t* NumberStart(const qxString& text, int32_t position)
{
    // An empty text is refused even at position 0, so the callers return zero for it.
    if (position < 0 || position >= text.Length())
        return nullptr;
    const char16_t* p = text.c_str() + position;
    // The terminator is not a space, so the loop ends there at the latest and the parsers then
    // find no digit.
    while (IsAsciiSpace(*p))
        ++p;
    return p;
}

bool IsTrimmed(char16_t unit)
{
    // Zero units are trimmed too, which removes the padding that Resize leaves behind a shorter
    // text.
    return unit == u' ' || unit == 0;
}

// Windows-1252 characters of the bytes 0x80-0x9F. The five bytes the code page leaves undefined map to the
// C1 control with the same number, as Windows converts them, so every byte survives a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char NarrowUnit(char16_t unit)
{
    // In these two ranges the code page and Unicode share their numbers; the gap between them goes
    // through the table.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    // U+20AC is found at index 0 and gives byte 0x80. U+0080 is not in the table and becomes '?'.
    for (int i = 0; i < 32; ++i)
    {
        if (kCp1252High[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

[[noreturn]] void OutOfRange()
{
    // Two gigabytes of text means memory is already corrupt; going on would only spread it.
    std::fputs("qxString: length beyond 2^31 units\n", stderr);
    std::abort();
}

int32_t CheckedSum(int32_t a, int32_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    // Stopping one short of INT32_MAX leaves room for the terminator: length + 1 still fits an
    // int32.
    if (sum > INT32_MAX - 1)
        OutOfRange();
    return static_cast<int32_t>(sum);
}

} // namespace

// WidenString builds the text and the move constructor takes over its storage, so the units are
// not copied again.
qxString::qxString(const char* text) : qxString(WidenString(text))
{
}

qxString::qxString(const char* text, int32_t length) : qxString(WidenString(text, length))
{
}

qxString::qxString(const char16_t* text)
{
    if (text != nullptr)
        Assign(text, UnitLength(text));
}

qxString::qxString(const char16_t* text, int32_t length)
{
    // With an explicit length, zero units inside the text are copied like others instead of ending
    // it.
    if (text != nullptr && length > 0)
        Assign(text, length);
}

qxString::qxString(const qxString& other)
{
    // The source may have no storage; its length is 0 then, and Assign leaves the pointer unread.
    Assign(other.m_data, other.m_length);
}

qxString::qxString(qxString&& other) noexcept
    : m_data(other.m_data), m_length(other.m_length), m_capacity(other.m_capacity)
{
    // The storage has one owner: without this both destructors would delete it. The source is left
    // as a valid empty string.
    other.m_data = nullptr;
    other.m_length = 0;
    other.m_capacity = 0;
}

qxString& qxString::operator=(const qxString& other)
{
    if (this != &other)
        Assign(other.m_data, other.m_length);
    return *this;
}

qxString& qxString::operator=(qxString&& other) noexcept
{
    // Without this test a self-move would delete the storage and then clear the pointer, losing
    // the text.
    if (this != &other)
    {
        delete[] m_data;
        m_data = other.m_data;
        m_length = other.m_length;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_length = 0;
        other.m_capacity = 0;
    }
    return *this;
}

qxString::~qxString()
{
    delete[] m_data;
}

void qxString::Reserve(int32_t capacity)
{
    // Storage is never shrunk here, and Reserve(0) on a string without storage allocates nothing,
    // so m_data can stay null.
    if (capacity <= m_capacity)
        return;
    // Geometric growth keeps repeated += linear; the extra unit is the terminator.
    const int64_t grown = std::max<int64_t>(capacity, static_cast<int64_t>(m_capacity) * 2);
    // From capacity 10, a request for 11 gives 20 and a request for 50 gives 50. The cap keeps the
    // doubling within an int32.
    const int32_t newCapacity = static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX - 1));
    char16_t* const data = new char16_t[static_cast<size_t>(newCapacity) + 1];
    if (m_length > 0)
        std::memcpy(data, m_data, sizeof(char16_t) * static_cast<size_t>(m_length));
    data[m_length] = 0;
    // Released only after the copy is made, so if the allocation throws, the string is still
    // whole.
    delete[] m_data;
    m_data = data;
    m_capacity = newCapacity;
}

void qxString::Assign(const char16_t* text, int32_t length)
{
    // Emptying keeps the storage for later use; the terminator is written only if there is storage
    // to hold it.
    if (length <= 0)
    {
        m_length = 0;
        if (m_data != nullptr)
            m_data[0] = 0;
        return;
    }
    // Existing storage is reused when it is large enough. A part of this same string may be
    // assigned: it is never longer than the capacity, so Append does not reallocate and moves it
    // in place.
    m_length = 0;
    Append(text, length);
}

void qxString::Append(const char16_t* text, int32_t length)
{
    if (length <= 0)
        return;
    const int32_t newLength = CheckedSum(m_length, length);
    if (newLength > m_capacity)
    {
        // text may point into this string (s += s): find it again in the new storage.
        const std::less<const char16_t*> before;
        // std::less orders unrelated pointers too, which a plain < does not promise. The + 1 takes
        // in the terminator's unit.
        const bool inside = m_data != nullptr && !before(text, m_data) && before(text, m_data + m_capacity + 1);
        const ptrdiff_t offset = inside ? text - m_data : 0;
        Reserve(newLength);
        if (inside)
            text = m_data + offset;
    }
    // Has to be memmove: when Assign is given a part of this string, source and destination can
    // overlap.
    std::memmove(m_data + m_length, text, sizeof(char16_t) * static_cast<size_t>(length));
    m_length = newLength;
    m_data[m_length] = 0;
}

void qxString::Resize(int32_t length)
{
    length = std::max(length, 0);
    Reserve(length);
    // Also clears leftovers: a text cut from 5 units to 2 and then grown to 4 has zeros in units 2
    // and 3, not its old characters.
    if (length > m_length)
        std::memset(m_data + m_length, 0, sizeof(char16_t) * static_cast<size_t>(length - m_length));
    m_length = length;
    if (m_data != nullptr)
        m_data[m_length] = 0;
}

qxString& qxString::operator+=(const qxString& other)
{
    // The length is passed by value, so s += s appends the old length once even though m_length
    // changes during the call.
    Append(other.m_data, other.m_length);
    return *this;
}

qxString& qxString::operator+=(char16_t unit)
{
    // unit is the caller's value copied, so s += s[0] still works when the storage is replaced.
    Append(&unit, 1);
    return *this;
}

qxString operator+(const qxString& left, const qxString& right)
{
    qxString result;
    // Reserving the sum first means neither Append has to reallocate.
    result.Reserve(CheckedSum(left.m_length, right.m_length));
    result.Append(left.m_data, left.m_length);
    result.Append(right.m_data, right.m_length);
    return result;
}

bool operator==(const qxString& left, const qxString& right)
{
    // The zero-length test keeps memcmp away from null storage. Zero units inside the text are
    // compared like others.
    return left.m_length == right.m_length &&
           (left.m_length == 0 ||
            std::memcmp(left.m_data, right.m_data, sizeof(char16_t) * static_cast<size_t>(left.m_length)) == 0);
}

bool operator<(const qxString& left, const qxString& right)
{
    // u16string_view compares by char_traits<char16_t>, i.e. by unsigned code unit.
    return std::u16string_view(left.c_str(), static_cast<size_t>(left.m_length)) <
           std::u16string_view(right.c_str(), static_cast<size_t>(right.m_length));
}

bool qxString::StartsWith(const qxString& other) const
{
    // The length test comes first so that the view cannot reach past the text. An empty prefix
    // matches every string.
    return other.m_length <= m_length && std::u16string_view(c_str(), static_cast<size_t>(other.m_length)) ==
                                             std::u16string_view(other.c_str(), static_cast<size_t>(other.m_length));
}

bool qxString::EndsWith(const qxString& other) const
{
    return other.m_length <= m_length &&
           std::u16string_view(c_str() + (m_length - other.m_length), static_cast<size_t>(other.m_length)) ==
               std::u16string_view(other.c_str(), static_cast<size_t>(other.m_length));
}

int32_t qxString::CStrLength() const
{
    // Can be less than Length(): "ab" resized to 8 units gives 2 here.
    return UnitLength(c_str());
}

int32_t qxString::FindChar(char16_t unit, int32_t n) const
{
    n = std::max(n, 1);
    for (int32_t i = 0; i < m_length; ++i)
    {
        // n drops only on a match, because && stops earlier otherwise. In "a\b\c" the second
        // backslash (n = 2) is at 3.
        if (m_data[i] == unit && --n == 0)
            return i;
    }
    // Not found gives the length, while the reverse searches give -1; callers must test for the
    // right one.
    return m_length;
}

int32_t qxString::FindCharReverse(char16_t unit, int32_t n) const
{
    n = std::max(n, 1);
    for (int32_t i = m_length - 1; i >= 0; --i)
    {
        if (m_data[i] == unit && --n == 0)
            return i;
    }
    return -1;
}

int32_t qxString::Find(const qxString& other, int32_t n) const
{
    n = std::max(n, 1);
    const std::u16string_view pattern(other.c_str(), static_cast<size_t>(other.m_length));
    // Advances one unit at a time, so overlapping matches count: in "aaa" the second "aa" is at 1.
    for (int32_t i = 0; i + other.m_length <= m_length; ++i)
    {
        if (std::u16string_view(c_str() + i, pattern.size()) == pattern && --n == 0)
            return i;
    }
    return m_length;
}

int32_t qxString::FindReverse(const qxString& other, int32_t n) const
{
    n = std::max(n, 1);
    const std::u16string_view pattern(other.c_str(), static_cast<size_t>(other.m_length));
    for (int32_t i = m_length - 1; i >= 0; --i)
    {
        // The scan starts at the last unit, where a longer pattern cannot fit, so the fit is
        // tested before the view is made.
        if (i + other.m_length <= m_length && std::u16string_view(m_data + i, pattern.size()) == pattern && --n == 0)
            return i;
    }
    return -1;
}

qxString qxString::Substring(qxStringRange range) const
{
    const int64_t start = std::max<int64_t>(range.start, 0);
    // Added in 64 bits so that a large start and count cannot wrap. A negative start uses up part
    // of the count: start -2 with count 5 gives units 0 to 2.
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(range.start) + range.count, m_length);
    if (end <= start)
        return qxString();
    return qxString(m_data + start, static_cast<int32_t>(end - start));
}

qxString qxString::SubstringFrom(int32_t start) const
{
    // The count may reach past the end, since Substring cuts it. Start is raised to 0 first so
    // that a negative one does not shorten the result.
    return Substring({std::max(start, 0), m_length});
}

qxString qxString::TrimLeft() const
{
    int32_t start = 0;
    while (start < m_length && IsTrimmed(m_data[start]))
        ++start;
    return SubstringFrom(start);
}

qxString qxString::TrimRight() const
{
    int32_t end = m_length;
    while (end > 0 && IsTrimmed(m_data[end - 1]))
        --end;
    return Substring({0, end});
}

qxString qxString::Trim() const
{
    return TrimLeft().TrimRight();
}

qxString& qxString::ToUpper()
{
    for (int32_t i = 0; i < m_length; ++i)
    {
        // Only ASCII letters change, so the result does not depend on a locale; accented letters
        // stay as they are.
        if (m_data[i] >= u'a' && m_data[i] <= u'z')
            m_data[i] = static_cast<char16_t>(m_data[i] - (u'a' - u'A'));
    }
    return *this;
}

int32_t qxString::ToInt(int32_t position) const
{
    const char16_t* p = NumberStart(*this, position);
    if (p == nullptr)
        return 0;
    const bool negative = *p == u'-';
    // One sign is taken and no space may follow it: "- 5" reads as 0.
    if (*p == u'-' || *p == u'+')
        ++p;
    // Accumulate the magnitude with room for INT32_MIN; past that the value only saturates.
    int64_t value = 0;
    // Clamping at 2147483648 on every digit keeps value * 10 far inside 64 bits, however many
    // digits follow.
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = std::min<int64_t>(value * 10 + (*p - u'0'), static_cast<int64_t>(INT32_MAX) + 1);
    if (negative)
        return static_cast<int32_t>(-value);
    // "2147483648" gives 2147483647, while "-2147483648" has already returned exactly above.
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

float qxString::ToFloat(int32_t position) const
{
    const char16_t* p = NumberStart(*this, position);
    if (p == nullptr)
        return 0.0f;
    // Copy only what forms a decimal number, so the runtime parser never sees "inf", "nan" or hex.
    std::string number;
    if (*p == u'-' || *p == u'+')
        number += static_cast<char>(*p++);
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while "-" or "."
    // alone gives 0.
    int digits = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p, ++digits)
        number += static_cast<char>(*p);
    if (*p == u'.')
    {
        number += '.';
        for (++p; *p >= u'0' && *p <= u'9'; ++p, ++digits)
            number += static_cast<char>(*p);
    }
    if (digits == 0)
        return 0.0f;
    if (*p == u'e' || *p == u'E')
    {
        const char16_t* q = p + 1;
        if (*q == u'-' || *q == u'+')
            ++q;
        // The exponent is taken only if a digit follows: "1.5e3" gives 1500, but "2e+" reads as 2.
        if (*q >= u'0' && *q <= u'9')
        {
            for (; p < q; ++p)
                number += static_cast<char>(*p);
            for (; *p >= u'0' && *p <= u'9'; ++p)
                number += static_cast<char>(*p);
        }
    }
    // A private C locale: the '.' must not depend on whatever setlocale the process made.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtof_l(number.c_str(), nullptr, cLocale);
}

uint32_t qxString::ToHex() const
{
    // ToUpper changes its string in place, so it works on a copy; after it one test covers both
    // "0x" and "0X".
    qxString upper(*this);
    upper.ToUpper();
    const char16_t* p = upper.c_str();
    if (p[0] == u'0' && p[1] == u'X')
        p += 2;
    uint32_t value = 0;
    for (;; ++p)
    {
        uint32_t digit;
        if (*p >= u'0' && *p <= u'9')
            digit = *p - u'0';
        else if (*p >= u'A' && *p <= u'F')
            digit = *p - u'A' + 10;
        else
            break;
        // There is no overflow test: past eight digits the first ones are shifted out, so
        // "123456789" gives 0x23456789.
        value = (value << 4) | digit;
    }
    return value;
}

size_t std::hash<qxString>::operator()(const qxString& text) const noexcept
{
    // Hashes the full length, zero units included, to agree with operator==: equal strings must
    // have equal hashes.
    return std::hash<std::u16string_view>()(std::u16string_view(text.c_str(), static_cast<size_t>(text.Length())));
}

qxString WidenString(const char* text, int32_t length)
{
    const int32_t count = NarrowLength(text, length);
    qxString result;
    result.Resize(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // Byte 0x80 becomes U+20AC through the table; bytes outside 0x80-0x9F keep their number.
        result[i] = (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : byte;
    }
    return result;
}

std::string NarrowString(const qxString& text)
{
    std::string result(static_cast<size_t>(text.Length()), '\0');
    for (int32_t i = 0; i < text.Length(); ++i)
        result[static_cast<size_t>(i)] = NarrowUnit(text[i]);
    return result;
}

char* NarrowStringAlloc(const qxString& text)
{
    const std::string narrow = NarrowString(text);
    // The caller owns the result and must release it with free, not delete[].
    char* const result = static_cast<char*>(std::malloc(narrow.size() + 1));
    if (result == nullptr)
        OutOfRange();
    std::memcpy(result, narrow.c_str(), narrow.size() + 1);
    return result;
}

std::string ToUtf8(const qxString& text)
{
    std::string result;
    result.reserve(static_cast<size_t>(text.Length()));
    for (int32_t i = 0; i < text.Length(); ++i)
    {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDFFF)
        {
            const char16_t next = text[i + 1]; // the terminator when i is the last unit
            if (code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF)
            {
                // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // U+1F600. The pair's second unit is then skipped.
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
            else
            {
                // A surrogate without its partner has no UTF-8 form and becomes the replacement
                // character; the unit after it is still read by itself.
                code = 0xFFFD;
            }
        }
        if (code < 0x80)
        {
            result += static_cast<char>(code);
        }
        else if (code < 0x800)
        {
            // U+00E9 becomes 0xC3 0xA9: the top bits go into the lead byte, the low six into the
            // next.
            result += static_cast<char>(0xC0 | (code >> 6));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            result += static_cast<char>(0xE0 | (code >> 12));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            result += static_cast<char>(0xF0 | (code >> 18));
            result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}

qxString FromUtf8(const char* text, int32_t length)
{
    const int32_t count = NarrowLength(text, length);
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
    qxString result;
    int32_t i = 0;
    while (i < count)
    {
        const unsigned char lead = bytes[i++];
        if (lead < 0x80)
        {
            result += static_cast<char16_t>(lead);
            continue;
        }
        // The allowed range of the first continuation byte excludes overlong forms, surrogates and values
        // past U+10FFFF, so a sequence that passes this table is always a valid scalar value.
        int32_t more = 0;
        char32_t code = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            more = 1;
            code = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            more = 2;
            code = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            more = 3;
            code = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
        {
            // Reached by a stray continuation byte or a lead that UTF-8 does not use; one byte
            // gives one replacement character.
            result += u'\xFFFD';
            continue;
        }
        bool valid = true;
        for (int32_t k = 0; k < more; ++k)
        {
            if (i >= count || bytes[i] < low || bytes[i] > high)
            {
                // i stays on the offending byte: 0xE2 0x82 0x41 gives one U+FFFD and then 'A'.
                valid = false;
                break;
            }
            code = (code << 6) | (bytes[i++] & 0x3F);
            // The narrowed range holds for the first continuation byte only; later ones may be
            // anything from 0x80 to 0xBF.
            low = 0x80;
            high = 0xBF;
        }
        if (!valid)
        {
            // The bytes consumed so far form one maximal invalid subpart; the offending byte starts anew.
            result += u'\xFFFD';
            continue;
        }
        if (code >= 0x10000)
        {
            // The reverse of the pairing in ToUtf8: U+1F600 less 0x10000 is 0xF600, which splits
            // into 0xD83D and 0xDE00.
            result += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        else
        {
            result += static_cast<char16_t>(code);
        }
    }
    return result;
}

qxPathParts SplitPath(const qxString& path)
{
    const int32_t slash = path.FindCharReverse(u'\\');
    // Without a backslash the search gives -1, so the name starts at 0 and the directory is empty.
    // A forward slash does not separate.
    const int32_t nameStart = slash + 1;
    const int32_t dot = path.FindCharReverse(u'.');
    // A dot before the last backslash belongs to the directory: "data.v1\car" has the name "car"
    // and no extension.
    const int32_t nameEnd = dot >= nameStart ? dot : path.Length();
    // "cars\red.tga" gives "cars\", "red" and "tga": the directory keeps its backslash, the
    // extension loses its dot.
    return {path.Substring({0, nameStart}), path.Substring({nameStart, nameEnd - nameStart}),
            dot >= nameStart ? path.SubstringFrom(dot + 1) : qxString()};
}

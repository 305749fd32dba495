// qxString: the engine's text type, a growable string of UTF-16 code units, with the conversions between
// it and narrow text (the Windows-1252 code page for files and literals, UTF-8 for the operating system).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A span of code units, as taken by qxString::Substring. Both ends are clipped to the string.
struct qxStringRange
{
    int32_t start;
    int32_t count;
};

// All comparisons and searches work on raw code units: no normalisation, no locale. The storage always
// holds a zero unit after the last character, so c_str() can be handed to anything expecting a C string;
// the string may also contain zero units of its own (fixed buffers filled by the platform, narrow text
// converted with an explicit length), which CStrLength and Trim deal with.
class qxString
{
  public:
    qxString() = default;
    // Narrow text is converted from the Windows-1252 code page (see WidenString).
    qxString(const char* text);
    qxString(const char* text, int32_t length);
    // UTF-16 text: up to the first zero unit, or exactly length units (zero units included).
    qxString(const char16_t* text);
    qxString(const char16_t* text, int32_t length);
    qxString(const qxString& other);
    qxString(qxString&& other) noexcept;
    qxString& operator=(const qxString& other);
    qxString& operator=(qxString&& other) noexcept;
    ~qxString();

    const char16_t* c_str() const { return m_data != nullptr ? m_data : u""; }
    int32_t Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }

    // Writable storage for platform calls that fill a buffer: Resize first, then CStrLength or Trim.
    // Resize keeps the first min(old, length) units and zero-fills the rest. Data() is null while the
    // string has never held anything.
    void Resize(int32_t length);
    char16_t* Data() { return m_data; }

    // Index Length() reads the terminating zero.
    char16_t operator[](int32_t index) const { return c_str()[index]; }
    char16_t& operator[](int32_t index) { return m_data[index]; }

    qxString& operator+=(const qxString& other);
    qxString& operator+=(char16_t unit);
    friend qxString operator+(const qxString& left, const qxString& right);

    // Exact code-unit comparison; operator< is lexicographic by unit with a proper prefix ordered first,
    // the order of every map keyed by a qxString.
    friend bool operator==(const qxString& left, const qxString& right);
    friend bool operator!=(const qxString& left, const qxString& right) { return !(left == right); }
    friend bool operator<(const qxString& left, const qxString& right);

    // False when other is longer than this string; an empty other always matches.
    bool StartsWith(const qxString& other) const;
    bool EndsWith(const qxString& other) const;
    // Units before the first zero unit (the whole length when there is none).
    int32_t CStrLength() const;

    // Searches count occurrences from 1; an n below 1 is taken as 1. The forward searches return Length()
    // when there are fewer than n occurrences, the reverse ones -1: callers depend on this asymmetry.
    int32_t FindChar(char16_t unit, int32_t n = 1) const;
    int32_t FindCharReverse(char16_t unit, int32_t n = 1) const;
    // Overlapping matches count. An empty other matches at every position, so Find gives n - 1 (at most
    // Length()); FindReverse on an empty string always gives -1.
    int32_t Find(const qxString& other, int32_t n = 1) const;
    int32_t FindReverse(const qxString& other, int32_t n = 1) const;

    // The range is clipped to the string: a start past the end or a count below 1 gives an empty string,
    // a negative start drops the part of the range that lies before the string.
    qxString Substring(qxStringRange range) const;
    // From start (0 when negative) to the end; empty when start is past the end.
    qxString SubstringFrom(int32_t start) const;
    // Remove blanks (0x20) and zero units at the start, the end or both. Tabs stay.
    qxString TrimLeft() const;
    qxString TrimRight() const;
    qxString Trim() const;

    // Upper-cases 'a'-'z' in place and nothing else, whatever the process locale: names compare
    // case-insensitively by upper-casing both sides.
    qxString& ToUpper();

    // Integer value of the text from position, as the Windows runtime's _wtoi reads it: ASCII white space
    // (space, \t \n \v \f \r) skipped, optional sign, ASCII digits up to the first other unit, 0 when there
    // are none. Values beyond the int32 range saturate to INT32_MAX / INT32_MIN. A position outside the
    // string gives 0.
    int32_t ToInt(int32_t position = 0) const;
    // Decimal floating-point value of the text from position: ASCII white space skipped, optional sign,
    // digits with an optional '.' and an optional exponent. Always the C locale's '.', whatever
    // setlocale says. Infinity and NaN names and hexadecimal floats are not numbers here ("INF" gives 0,
    // "0x1p3" gives 0). Overflow gives an infinity of the right sign, underflow 0 or a denormal.
    float ToFloat(int32_t position = 0) const;
    // Hexadecimal value of the whole string: optional leading "0x"/"0X", then digits 0-9 a-f A-F up to the
    // first other unit. No sign, no white space, no overflow check (wraps at 32 bits); 0 for no digits.
    uint32_t ToHex() const;

  private:
    void Assign(const char16_t* text, int32_t length);
    void Append(const char16_t* text, int32_t length);
    void Reserve(int32_t capacity);

    char16_t* m_data = nullptr; // null until the first character; then always zero-terminated
    int32_t m_length = 0;
    int32_t m_capacity = 0; // units available before the terminator
};

template <> struct std::hash<qxString>
{
    size_t operator()(const qxString& text) const noexcept;
};

// Narrow text from the Windows-1252 code page: one unit per byte, bytes 0x80-0x9F mapped to the characters
// Windows-1252 gives them (0x80 is the euro sign), the five bytes it leaves undefined to the matching C1
// control units, as Windows does. length -1 (or any negative) means up to the zero byte; otherwise exactly
// length bytes are converted and zero bytes among them become zero units. A null text gives "".
qxString WidenString(const char* text, int32_t length = -1);
// The reverse: one byte per unit, units Windows-1252 cannot hold (surrogate halves included) become '?'.
// The result can hand names to stdio and the directory search.
std::string NarrowString(const qxString& text);
// The same conversion into a zero-terminated buffer from malloc that the caller releases with free().
char* NarrowStringAlloc(const qxString& text);

// UTF-8 for operating-system names and the platform layers. Surrogate pairs become one four-byte sequence;
// an unpaired surrogate, and in FromUtf8 every invalid, overlong or truncated sequence, becomes U+FFFD
// (one replacement for each maximal invalid subpart, the Unicode recommendation). length as WidenString.
std::string ToUtf8(const qxString& text);
qxString FromUtf8(const char* text, int32_t length = -1);

// A path split at its last '\' and at the last '.' after it. folder keeps its trailing '\' (empty when the
// path has none); extension has no dot (empty when the name has none), so "Maps\World.QXW" gives "Maps\",
// "World" and "QXW". Paths inside the engine use '\' only.
struct qxPathParts
{
    qxString folder;
    qxString name;
    qxString extension;
};
qxPathParts SplitPath(const qxString& path);

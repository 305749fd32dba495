// The one formatting routine behind FormatString and its variants: parses the printf-style format and
// writes each captured argument into a fixed buffer of 1024 units.
#include "base/qxFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace
{

constexpr int32_t kBufferUnits = 1024; // results of more than kBufferUnits - 1 units are dropped

// Widths and precisions beyond this cannot fit the buffer anyway; capping them keeps the arithmetic small.
constexpr int32_t kMaxField = 1 << 20;

// Collects the result. Overflow is sticky and discards everything: 1023 units are returned whole,
// while one more makes Result an empty string, not a shortened one.
class Output
{
  public:
    void Put(char16_t unit)
    {
        if (m_length < kBufferUnits - 1)
            m_units[m_length++] = unit;
        else
            m_overflow = true;
    }
    void Put(const char16_t* units, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Put(units[i]);
    }
    void PutNarrow(std::string_view text)
    {
        // Each byte becomes the unit of the same value, with no code page involved. The step
        // through unsigned char keeps bytes from 0x80 up from being sign-extended to 0xFFxx.
        for (const char c : text)
            Put(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    void Pad(char16_t unit, int32_t count)
    {
        // Stopping at overflow bounds the work: a width of a million ends after about a thousand
        // steps.
        for (int32_t i = 0; i < count && !m_overflow; ++i)
            Put(unit);
    }
    bool Overflowed() const { return m_overflow; }
    qxString Result() const { return m_overflow ? qxString() : qxString(m_units, m_length); }

  private:
    char16_t m_units[kBufferUnits];
    int32_t m_length = 0;
    bool m_overflow = false;
};

// One parsed conversion. PutArgument takes it by value, so it can change the conversion or
// precision for a mismatched argument without touching the parser's copy.
struct Spec
{
    bool left = false;  // '-'
    bool plus = false;  // '+'
    bool space = false; // ' '
    bool alt = false;   // '#'
    bool zero = false;  // '0'
    int32_t width = 0;
    int32_t precision = -1; // -1: none given
    char16_t conversion = 0;
};

// Writes prefix (sign, "0x") and body inside the field: padded on the left with blanks, or with zeros
// between prefix and body, or with blanks on the right.
void PutField(Output& out, const Spec& spec, std::string_view prefix, std::string_view body, bool zeroPad)
{
    // The prefix counts towards the width: "%06d" of -42 has 3 characters used and 3 of padding,
    // giving "-00042". With '-' set, zero padding is ignored and blanks follow the body.
    const int32_t used = static_cast<int32_t>(prefix.size() + body.size());
    const int32_t padding = spec.width > used ? spec.width - used : 0;
    if (!spec.left && !zeroPad)
        out.Pad(u' ', padding);
    out.PutNarrow(prefix);
    if (!spec.left && zeroPad)
        out.Pad(u'0', padding);
    out.PutNarrow(body);
    if (spec.left)
        out.Pad(u' ', padding);
}

void PutText(Output& out, const Spec& spec, const char16_t* units, int32_t length)
{
    // For text the precision is an upper limit: "%6.3s" of "abcdef" prints three blanks and "abc".
    // The '0' flag has no effect here.
    if (spec.precision >= 0 && spec.precision < length)
        length = spec.precision;
    const int32_t padding = spec.width > length ? spec.width - length : 0;
    if (!spec.left)
        out.Pad(u' ', padding);
    out.Put(units, length);
    if (spec.left)
        out.Pad(u' ', padding);
}

void PutStringArg(Output& out, const Spec& spec, const qxFormatArg& arg)
{
    // The kind tells which pointer of the argument may be read, so at most one of these is set.
    // Null text of either kind prints as "(null)", which a precision still cuts: "%.3s" gives
    // "(nu".
    const char* narrow = arg.kind == qxFormatArg::Kind::NarrowText ? arg.narrow : nullptr;
    const char16_t* units = arg.kind == qxFormatArg::Kind::WideText ? arg.wide.units : nullptr;
    if (narrow == nullptr && units == nullptr)
    {
        PutText(out, spec, u"(null)", 6);
    }
    else if (narrow != nullptr)
    {
        // A precision may bound text that has no terminator within reach: read no further than it.
        const size_t limit = spec.precision >= 0 ? static_cast<size_t>(spec.precision) : SIZE_MAX;
        const qxString wide =
            WidenString(narrow, static_cast<int32_t>(strnlen(narrow, std::min<size_t>(limit, kMaxField))));
        PutText(out, spec, wide.c_str(), wide.Length());
    }
    else
    {
        PutText(out, spec, units, arg.wide.length);
    }
}

// The integer's bits as its own type held them, sign-extended or zero-extended to 64 bits.
int64_t AsSigned(const qxFormatArg& arg)
{
    // Moves the argument's top bit up to bit 63, then shifts back with the sign: for size 2 the
    // shift is 48, and 0xFFFF becomes -1. The size must be 1 to 8 bytes, as size 0 would shift by
    // 64, which is undefined.
    const int shift = 64 - 8 * arg.size;
    return static_cast<int64_t>(arg.u << shift) >> shift;
}

uint64_t AsUnsigned(const qxFormatArg& arg)
{
    // The same shifts on an unsigned value fill with zeros, so 0xFFFF of size 2 becomes 65535.
    // This is why "%x" of a 4-byte -1 prints eight f's and not sixteen.
    const int shift = 64 - 8 * arg.size;
    return (arg.u << shift) >> shift;
}

void PutInteger(Output& out, const Spec& spec, const qxFormatArg& arg)
{
    const char16_t c = spec.conversion;
    const bool isSigned = c == u'd' || c == u'i';
    const int64_t signedValue = AsSigned(arg);
    const bool negative = isSigned && signedValue < 0;
    // The magnitude of INT64_MIN does not fit int64: negate in unsigned arithmetic.
    const uint64_t magnitude = !isSigned  ? AsUnsigned(arg)
                               : negative ? 0 - static_cast<uint64_t>(signedValue)
                                          : static_cast<uint64_t>(signedValue);
    const int base = (c == u'x' || c == u'X') ? 16 : c == u'o' ? 8 : 10;

    // The longest case is a 64-bit value in octal, 22 digits, so to_chars cannot run out of room.
    char digits[32];
    int32_t count = 0;
    // As in C, a zero printed with precision 0 has no digits at all; a width still produces its
    // padding.
    if (!(magnitude == 0 && spec.precision == 0))
    {
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof(digits), magnitude, base);
        count = static_cast<int32_t>(r.ptr - digits);
        if (c == u'X')
        {
            for (int32_t i = 0; i < count; ++i)
                digits[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[i])));
        }
    }

    std::string body;
    // For integers the precision is a minimum number of digits: "%.5d" of 42 has count 2, so three
    // zeros go in front and the body is "00042".
    const int32_t minimum = spec.precision > count ? spec.precision : 0;
    body.append(static_cast<size_t>(minimum > count ? minimum - count : 0), '0');
    body.append(digits, static_cast<size_t>(count));
    // Runs after the precision zeros so that '#' adds a zero only when none leads yet: 8 gives
    // "010" with "%#o" and also with "%#.3o". The empty body of a zero with precision 0 becomes
    // "0".
    if (c == u'o' && spec.alt && (body.empty() || body[0] != '0'))
        body.insert(body.begin(), '0');

    // The order of the tests sets the priority: a minus wins over '+', and '+' over a blank. Zero
    // gets no "0x", as in C.
    const char* prefix = "";
    if (negative)
        prefix = "-";
    else if (isSigned && spec.plus)
        prefix = "+";
    else if (isSigned && spec.space)
        prefix = " ";
    else if (spec.alt && magnitude != 0 && c == u'x')
        prefix = "0x";
    else if (spec.alt && magnitude != 0 && c == u'X')
        prefix = "0X";
    // A given precision switches the '0' flag off: "%08.3d" of 5 prints five blanks and "005".
    PutField(out, spec, prefix, body, spec.zero && spec.precision < 0);
}

void PutPointer(Output& out, const Spec& spec, uint64_t value)
{
    // Room for sixteen digits and the terminator. Pointers print at full length in upper case
    // without "0x", and the precision and the '0' flag are ignored.
    char digits[17];
    std::snprintf(digits, sizeof(digits), "%016llX", static_cast<unsigned long long>(value));
    PutField(out, spec, "", digits, false);
}

// Removes the zeros after the decimal point of a %g result (and the point itself when nothing follows it),
// leaving any exponent in place.
void StripTrailingZeros(std::string& text)
{
    // Only zeros behind a decimal point may go; "100" has no point and must keep its zeros.
    const size_t point = text.find('.');
    if (point == std::string::npos)
        return;
    const size_t exponent = text.find('e');
    const size_t end = exponent == std::string::npos ? text.size() : exponent;
    // Walks back from the exponent or the end of the text: "1.500e+10" starts at 5, stops at 3 and
    // becomes "1.5e+10". For "2.000" the walk reaches the point, which is then dropped too,
    // leaving "2".
    size_t cut = end;
    while (cut > point + 1 && text[cut - 1] == '0')
        --cut;
    if (cut == point + 1)
        --cut;
    text.erase(cut, end - cut);
}

// Formats a finite, non-negative value; false when it does not fit (then neither would the result).
bool FloatBody(std::string& body, const Spec& spec, double value)
{
    // to_chars reports an error when the text is longer than this buffer; "%.2000f", for instance,
    // makes FloatBody return false and the whole formatted string empty.
    char buffer[kBufferUnits + 64];
    const char16_t c = static_cast<char16_t>(spec.conversion | 0x20); // lower-cased
    int32_t precision = spec.precision < 0 ? 6 : spec.precision;
    std::chars_format format = c == u'e' ? std::chars_format::scientific : std::chars_format::fixed;
    if (c == u'g')
    {
        // C's rule: with P significant digits and X the exponent of the %e form, use %f when P > X >= -4.
        const int32_t significant = precision == 0 ? 1 : precision;
        // The trial run in %e form supplies the exponent after rounding, which can differ from
        // that of the value: 999999.7 with 6 digits rounds to 1.00000e+06, so X is 6, not 5, and
        // the result is "1e+06".
        const std::to_chars_result e =
            std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific, significant - 1);
        if (e.ec != std::errc())
            return false;
        const char* const mark =
            static_cast<const char*>(std::memchr(buffer, 'e', static_cast<size_t>(e.ptr - buffer)));
        const char* digits = mark + 1;
        if (*digits == '+')
            ++digits; // from_chars takes a '-' but no '+'
        int32_t exponent = 0;
        std::from_chars(digits, e.ptr, exponent);
        // For 1234.5 with 6 digits the exponent is 3, so two decimals are asked for: "1234.50",
        // later stripped to "1234.5". A value of 0.00001234 has exponent -5 and takes the
        // scientific form.
        if (significant > exponent && exponent >= -4)
            precision = significant - 1 - exponent;
        else
        {
            format = std::chars_format::scientific;
            precision = significant - 1;
        }
    }
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value, format, precision);
    if (r.ec != std::errc())
        return false;
    body.assign(buffer, r.ptr);
    if (c == u'g' && !spec.alt)
        StripTrailingZeros(body);
    else if (spec.alt && body.find('.') == std::string::npos)
    {
        // The '#' flag promises a decimal point, which belongs before any exponent: "%#.0e" of 3
        // gives "3.e+00".
        const size_t exponent = body.find('e');
        body.insert(exponent == std::string::npos ? body.size() : exponent, 1, '.');
    }
    return true;
}

bool PutFloat(Output& out, const Spec& spec, double value)
{
    const bool upper = spec.conversion == u'E' || spec.conversion == u'G' || spec.conversion == u'F';
    // signbit also sees the sign of negative zero, so -0.0 prints as "-0.000000". The body is made
    // from the absolute value, which leaves the sign to the prefix alone.
    const bool negative = std::signbit(value);
    const char* prefix = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    std::string body;
    if (std::isnan(value))
        body = "nan";
    else if (std::isinf(value))
        body = "inf";
    else if (!FloatBody(body, spec, std::fabs(value)))
        return false;
    if (upper)
    {
        for (char& ch : body)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // Infinity and NaN are padded with blanks even under the '0' flag, so "%06f" never yields
    // "000inf".
    PutField(out, spec, prefix, body, spec.zero && std::isfinite(value));
    return true;
}

bool IsTextKind(qxFormatArg::Kind kind)
{
    return kind == qxFormatArg::Kind::NarrowText || kind == qxFormatArg::Kind::WideText;
}

// Prints one argument for a parsed conversion; false when the result cannot fit.
bool PutArgument(Output& out, Spec spec, const qxFormatArg& arg)
{
    const char16_t c = spec.conversion;
    const bool wantsText = c == u's' || c == u'S';
    const bool wantsFloat = c == u'f' || c == u'F' || c == u'e' || c == u'E' || c == u'g' || c == u'G';
    const bool wantsInteger = !wantsText && !wantsFloat;

    // A mismatched argument is shown in its own kind's form (documented in the header).
    if (IsTextKind(arg.kind))
    {
        PutStringArg(out, spec, arg);
        return true;
    }
    if (arg.kind == qxFormatArg::Kind::Floating)
    {
        // A floating value under an integer or text conversion falls back to %g: "%d" of 2.5
        // prints "2.5". Flags, width and precision still apply.
        if (!wantsFloat)
            spec.conversion = u'g';
        return PutFloat(out, spec, arg.d);
    }
    if (!wantsInteger)
        spec.conversion = arg.kind == qxFormatArg::Kind::Signed     ? u'd'
                          : arg.kind == qxFormatArg::Kind::Unsigned ? u'u'
                                                                    : u'p';

    if (spec.conversion == u'p')
    {
        PutPointer(out, spec, AsUnsigned(arg));
    }
    else if (spec.conversion == u'c' || spec.conversion == u'C')
    {
        // A char is narrow text, so it goes through the code page as narrow strings do.
        const char narrow = static_cast<char>(arg.u);
        // A wide character keeps the low 16 bits of the value as its unit.
        const char16_t unit = arg.narrowChar ? WidenString(&narrow, 1)[0] : static_cast<char16_t>(arg.u);
        // PutText would treat a precision as a length limit, and "%.0c" would then print nothing.
        spec.precision = -1;
        PutText(out, spec, &unit, 1);
    }
    else
    {
        PutInteger(out, spec, arg);
    }
    return true;
}

void ParseNumber(const char16_t*& p, int32_t& value)
{
    // Starting from 0 makes a lone "." mean precision 0, as in C. The cap is applied at each
    // digit, so value * 10 + 9 stays below 10.5 million and cannot overflow.
    value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = std::min(value * 10 + (*p - u'0'), kMaxField);
}

// Reads a '*' field from the next argument; false when there is none or it is not an integer.
bool TakeStarArgument(qxFormatArgs args, size_t& next, int32_t& value)
{
    if (next >= args.size() ||
        (args[next].kind != qxFormatArg::Kind::Signed && args[next].kind != qxFormatArg::Kind::Unsigned))
        return false;
    // An unsigned value is capped before the cast; a huge one would otherwise turn negative and be
    // taken for left alignment.
    const int64_t v = args[next].kind == qxFormatArg::Kind::Signed
                          ? AsSigned(args[next])
                          : static_cast<int64_t>(std::min<uint64_t>(AsUnsigned(args[next]), kMaxField));
    ++next;
    // The symmetric limits let the caller negate a negative width without overflow.
    value = static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxField, kMaxField));
    return true;
}

void SkipLengthModifier(const char16_t*& p)
{
    // The modifier is skipped without effect, since each argument carries its own size: "%d" and
    // "%lld" print the same. The three-unit forms must be tested before the single 'I'.
    if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
        p += 3;
    else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2')
        p += 3;
    else if ((p[0] == u'h' && p[1] == u'h') || (p[0] == u'l' && p[1] == u'l'))
        p += 2;
    else if (std::u16string_view(u"hlLwIjzt").find(*p) != std::u16string_view::npos && *p != 0)
        ++p;
}

bool IsConversion(char16_t c)
{
    // A conversion not listed here, such as 'n', makes the caller return an empty string.
    return c != 0 && std::u16string_view(u"sScCdiuxXofFeEgGp").find(c) != std::u16string_view::npos;
}

} // namespace

// A bare nullptr would fit several pointer overloads equally well and be ambiguous; this one sends
// it to the const void* form.
qxFormatArg MakeFormatArg(std::nullptr_t)
{
    return MakeFormatArg(static_cast<const void*>(nullptr));
}

qxFormatArg MakeFormatArg(const char* text)
{
    qxFormatArg arg{};
    arg.kind = qxFormatArg::Kind::NarrowText;
    arg.size = sizeof(void*);
    // Only the pointer is kept, so the text must outlive the formatting. Its length is measured in
    // PutStringArg, where the precision is known.
    arg.narrow = text;
    return arg;
}

qxFormatArg MakeFormatArg(const char16_t* text)
{
    qxFormatArg arg{};
    arg.kind = qxFormatArg::Kind::WideText;
    arg.size = sizeof(void*);
    arg.wide.units = text;
    arg.wide.length = 0;
    if (text != nullptr)
    {
        // Wide text is measured here, before any precision is known, so it needs a terminator even
        // when the format would print only part of it.
        while (text[arg.wide.length] != 0)
            ++arg.wide.length;
    }
    return arg;
}

qxFormatArg MakeFormatArg(const qxString& text)
{
    qxFormatArg arg{};
    arg.kind = qxFormatArg::Kind::WideText;
    arg.size = sizeof(void*);
    // Borrows the string's own units, so text must stay alive and unchanged until the formatting
    // is done.
    arg.wide.units = text.c_str();
    arg.wide.length = text.Length();
    return arg;
}

qxString FormatStringV(const char* format, qxFormatArgs args)
{
    // The widened format is a temporary that lives until the end of this statement, long enough
    // for the whole call.
    return FormatStringWV(WidenString(format).c_str(), args);
}

// Copies plain text and hands each conversion with the next argument to PutArgument. A malformed
// conversion, a missing argument or a result that does not fit gives an empty string, never a
// partial one; surplus arguments are ignored.
qxString FormatStringWV(const char16_t* format, qxFormatArgs args)
{
    if (format == nullptr)
        return qxString();
    Output out;
    size_t next = 0;
    for (const char16_t* p = format; *p != 0 && !out.Overflowed();)
    {
        if (*p != u'%')
        {
            out.Put(*p++);
            continue;
        }
        ++p;
        if (*p == u'%')
        {
            out.Put(*p++);
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. A leading '0' is taken here as a flag, so in
        // "%08d" the width parsed afterwards is 8.
        for (;; ++p)
        {
            if (*p == u'-')
                spec.left = true;
            else if (*p == u'+')
                spec.plus = true;
            else if (*p == u' ')
                spec.space = true;
            else if (*p == u'#')
                spec.alt = true;
            else if (*p == u'0')
                spec.zero = true;
            else
                break;
        }
        if (*p == u'*')
        {
            ++p;
            if (!TakeStarArgument(args, next, spec.width))
                return qxString();
            if (spec.width < 0)
            {
                // As in C, a negative '*' width means the '-' flag with the positive width: -5
                // pads to 5 on the right. A negative '*' precision counts as none given.
                spec.left = true;
                spec.width = -spec.width;
            }
        }
        else
        {
            ParseNumber(p, spec.width);
        }
        if (*p == u'.')
        {
            ++p;
            if (*p == u'*')
            {
                ++p;
                if (!TakeStarArgument(args, next, spec.precision))
                    return qxString();
                if (spec.precision < 0)
                    spec.precision = -1;
            }
            else
            {
                ParseNumber(p, spec.precision);
            }
        }
        SkipLengthModifier(p);
        // Also catches a format that ends within a conversion, where p stands on the terminator
        // and must not advance. The argument count is tested before args[next++] reads.
        if (!IsConversion(*p) || next >= args.size())
            return qxString();
        spec.conversion = *p++;
        if (!PutArgument(out, spec, args[next++]))
            return qxString();
    }
    return out.Result();
}

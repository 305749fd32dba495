// printf-style formatting into a qxString, used for every message, path and label of the engine.
//
// The arguments are captured by type (a template front end that builds qxFormatArg values) and formatted
// by one non-template function, so a wrong argument can never read the wrong bytes. Semantics are those of
// the Windows wide printf family, because every message of the engine was written for it:
//   %s %S   a string: qxString, const char16_t*, or const char* (widened from Windows-1252); a null pointer
//           prints "(null)". Precision cuts at that many code units (a surrogate pair counts two).
//   %c %C   one UTF-16 unit: the integer argument's low 16 bits, or for a one-byte argument (char) its
//           Windows-1252 character.
//   %d %i   signed decimal; %u unsigned decimal; %x %X hexadecimal; %o octal. An integer argument keeps
//           the width of its own type after C's promotion to int, as varargs would: %d of 0xFFFFFFFFu prints
//           -1, %X of int -1 or short -1 prints FFFFFFFF, %d of an unsigned char 200 prints 200, and a
//           64-bit argument prints in full whatever the length modifier says.
//   %f %F   fixed; %e %E exponent with at least two digits ("1.500000e+00"); %g %G the shorter of the two,
//           trailing zeros removed unless '#'. Infinities and NaN print as "inf", "-inf", "nan" (upper case
//           for %F %E %G), never zero-padded. The decimal point is always '.', whatever the locale.
//   %p      the pointer as 16 upper-case hexadecimal digits, as 64-bit Windows prints it.
//   %%      a percent sign.
//   Flags - + space # 0, width and precision as numbers or '*' (taken from an integer argument; a negative
//   width means '-', a negative precision none). The length modifiers h hh l ll L w I I32 I64 j z t are
//   read and ignored: the arguments carry their own type.
//
// The result is built in a buffer of 1024 units: a result of more than 1023 units gives an EMPTY string,
// never a truncated one. A bad format also gives an empty string: an unknown conversion (including %n and
// %a), a '%' at the end, fewer arguments than conversions, or a '*' whose argument is not an integer.
// Extra arguments are ignored.
//
// An argument whose kind does not fit its conversion is printed in its own kind's form instead, keeping
// flags, width and precision: text as with %s, an integer as with %d (%u when unsigned), a floating value as
// with %g. Integers and pointers are interchangeable among %d %i %u %x %X %o %c %p.
#pragma once

#include "base/qxString.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>

// One captured argument. The pointers refer to the caller's data, which outlives the formatting call.
struct qxFormatArg
{
    enum class Kind : uint8_t
    {
        Signed,
        Unsigned,
        Floating,
        Pointer,
        NarrowText, // zero-terminated Windows-1252 text, or null
        WideText,   // UTF-16 units with a length, or null
    };

    Kind kind;
    uint8_t size;    // bytes of the integer's type after promotion, for %d of an unsigned, %x of a negative
    bool narrowChar; // a plain char, which %c reads through the code page
    union {
        int64_t i;
        uint64_t u;
        double d;
        const void* p;
        const char* narrow;
        struct
        {
            const char16_t* units;
            int32_t length;
        } wide;
    };
};

using qxFormatArgs = std::span<const qxFormatArg>;

// The capture overloads. Types not listed (std::string, class objects other than qxString) do not compile.
template <std::integral T> qxFormatArg MakeFormatArg(T value)
{
    qxFormatArg arg{};
    arg.size = sizeof(T) < sizeof(int) ? sizeof(int) : sizeof(T);
    arg.narrowChar = std::is_same_v<T, char>;
    if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(int))
    {
        arg.kind = qxFormatArg::Kind::Signed;
        arg.i = value;
    }
    else
    {
        arg.kind = qxFormatArg::Kind::Unsigned;
        arg.u = value;
    }
    return arg;
}

template <typename T>
requires std::is_enum_v<T> qxFormatArg MakeFormatArg(T value)
{
    return MakeFormatArg(static_cast<std::underlying_type_t<T>>(value));
}

template <std::floating_point T> qxFormatArg MakeFormatArg(T value)
{
    qxFormatArg arg{};
    arg.kind = qxFormatArg::Kind::Floating;
    arg.size = sizeof(double);
    arg.d = static_cast<double>(value);
    return arg;
}

template <typename T>
requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t>) qxFormatArg
    MakeFormatArg(T* pointer)
{
    qxFormatArg arg{};
    arg.kind = qxFormatArg::Kind::Pointer;
    arg.size = sizeof(void*);
    arg.p = pointer;
    return arg;
}

qxFormatArg MakeFormatArg(std::nullptr_t);
qxFormatArg MakeFormatArg(const char* text);
qxFormatArg MakeFormatArg(const char16_t* text);
qxFormatArg MakeFormatArg(const qxString& text);

// The formatting itself. The narrow format is widened from Windows-1252 first.
qxString FormatStringV(const char* format, qxFormatArgs args);
qxString FormatStringWV(const char16_t* format, qxFormatArgs args);

template <typename... Args> qxString FormatString(const char* format, const Args&... args)
{
    const std::array<qxFormatArg, sizeof...(Args)> list{MakeFormatArg(args)...};
    return FormatStringV(format, list);
}

template <typename... Args> qxString FormatStringW(const char16_t* format, const Args&... args)
{
    const std::array<qxFormatArg, sizeof...(Args)> list{MakeFormatArg(args)...};
    return FormatStringWV(format, list);
}

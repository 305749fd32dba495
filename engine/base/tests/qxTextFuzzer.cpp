// Fuzz target for text that comes from outside: bytes decoded as UTF-8 and as Windows-1252, parsed as
// numbers and used as a format string (language texts carry formats).
#include "base/qxFormat.h"
#include "base/qxString.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const char* const bytes = reinterpret_cast<const char*>(data);
    const int32_t length = static_cast<int32_t>(size);

    // Decoding is total, and re-encoding what it produced gives the same units back.
    const qxString decoded = FromUtf8(bytes, length);
    if (FromUtf8(ToUtf8(decoded).c_str()) != decoded.Substring({0, decoded.CStrLength()}))
        std::abort();

    const qxString widened = WidenString(bytes, length);
    if (widened.Length() != length || NarrowString(widened).size() != size)
        std::abort();
    widened.ToInt();
    widened.ToFloat();
    widened.ToHex();
    widened.Trim();
    SplitPath(widened);

    const qxString format = widened.Substring({0, widened.CStrLength()});
    const qxString result = FormatStringW(format.c_str(), 42, -7, 3.25, "narrow", decoded, u"wide", &size, 'c',
                                          std::numeric_limits<double>::infinity(), int64_t{-1}, 5u);
    if (result.Length() > 1023)
        std::abort();
    return 0;
}

// qxSettingsText: number fields shown and read without the process locale.
#include "editor/nodes/qxSettingsText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

namespace
{

// The text without blanks around it; empty when it holds anything outside ASCII (no number does).
std::string Trimmed(const qxString& text)
{
    std::string narrow = ToUtf8(text);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0;
    size_t end = narrow.size();
    while (begin < end && blank(narrow[begin]))
        ++begin;
    while (end > begin && blank(narrow[end - 1]))
        --end;
    return narrow.substr(begin, end - begin);
}

// from_chars takes no plus sign; a typed one still makes a number, but not one followed by another sign.
bool StripPlus(std::string& narrow)
{
    if (narrow.empty() || narrow[0] != '+')
        return true;
    narrow.erase(0, 1);
    return narrow.empty() || (narrow[0] != '-' && narrow[0] != '+');
}

} // namespace

qxString FormatFloatField(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return FromUtf8(buffer, static_cast<int32_t>(result.ptr - buffer));
}

qxString FormatIntField(int32_t value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return FromUtf8(buffer, static_cast<int32_t>(result.ptr - buffer));
}

namespace
{

// The whole trimmed text as one number of the type; finite for floats.
template <typename T> bool ParseField(const qxString& text, T& value)
{
    std::string narrow = Trimmed(text);
    if (!StripPlus(narrow))
        return false;
    T parsed{};
    const char* const end = narrow.data() + narrow.size();
    const auto result = std::from_chars(narrow.data(), end, parsed);
    if (narrow.empty() || result.ec != std::errc() || result.ptr != end)
        return false;
    if constexpr (std::is_floating_point_v<T>)
    {
        if (!std::isfinite(parsed))
            return false;
    }
    value = parsed;
    return true;
}

} // namespace

bool ParseFloatField(const qxString& text, float& value)
{
    return ParseField(text, value);
}

bool ParseIntField(const qxString& text, int32_t& value)
{
    return ParseField(text, value);
}

bool IsAsciiText(const qxString& text)
{
    for (int32_t i = 0; i < text.Length(); ++i)
    {
        if (text[i] > 0x7F)
            return false;
    }
    return true;
}

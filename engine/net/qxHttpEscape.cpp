// "$hh" escaping of master-server data.
#include "net/qxHttpEscape.h"

#include <cstring>

namespace
{

// The -1 lets callers test for a digit and read its value with the same function.
int32_t HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string EscapeBytes(const uint8_t* bytes, int32_t length, bool formSafe)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(static_cast<size_t>(length > 0 ? length : 0));
    for (int32_t i = 0; i < length; ++i)
    {
        const uint8_t byte = bytes[i];
        // strchr also matches the terminating zero of its list, hence the test for byte 0, which
        // is escaped below anyway.
        const bool special = formSafe && byte != 0 && std::strchr("&=+%;\"<>", byte) != nullptr;
        if (byte < 32 || byte > 126 || byte == '$' || special)
        {
            // The high half goes first: byte 233 is 14 * 16 + 9 and becomes "$E9".
            out += '$';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        }
        else
        {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

std::vector<uint8_t> UnescapeText(const char* text, int32_t length)
{
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(length > 0 ? length : 0));
    for (int32_t i = 0; i < length; ++i)
    {
        if (text[i] == '$' && i + 1 < length && text[i + 1] == 'Z')
            break;
        // Both digits must lie inside the text, so a "$4" at its end is kept as two plain
        // characters.
        if (text[i] == '$' && i + 2 < length && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            out.push_back(static_cast<uint8_t>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            // The loop adds the third step: "$41" gives 4 * 16 + 1 = 65 and moves on by three.
            i += 2;
        }
        else
        {
            out.push_back(static_cast<uint8_t>(text[i]));
        }
    }
    return out;
}

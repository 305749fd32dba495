// Character filters and removal.
#include "ui/qxTextFilter.h"

namespace
{
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Independent of the C library's locale: ASCII and Latin-1 letters, and every character from U+0100 on
// except the punctuation, symbol, surrogate and private-use blocks.
bool IsLetter(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    if (c < 0x100)
        return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    const auto within = [c](char16_t first, char16_t last) { return c >= first && c <= last; };
    return !within(0x2000, 0x2BFF) && !within(0x3000, 0x303F) && !within(0xD800, 0xF8FF) && !within(0xFE30, 0xFE4F) &&
           !within(0xFF00, 0xFF20) && c != 0xFFFD;
}

bool Allowed(char16_t c, int32_t filter)
{
    switch (filter)
    {
    case qxFilterDigits:
        return IsDigit(c);
    case qxFilterLetters:
        return IsLetter(c);
    case qxFilterAlphanumeric:
        return IsDigit(c) || IsLetter(c);
    default:
        return true;
    }
}
} // namespace

qxString FilterText(const qxString& text, int32_t filter)
{
    qxString kept;
    for (int32_t i = 0; i < text.Length(); ++i)
    {
        if (Allowed(text[i], filter))
            kept += text[i];
    }
    return kept;
}

void EraseCharAt(qxString& text, int32_t index)
{
    if (index < 0 || index >= text.Length())
        return;
    text = text.Substring({0, index}) + text.SubstringFrom(index + 1);
}

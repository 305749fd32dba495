// Character filters and removal.
#include "qxTextFilter.h"

#include <cwctype>

namespace
{
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsLetter(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    const auto wide = static_cast<wint_t>(c);
    return c >= 0x80 && (c < 0xD800 || c > 0xDFFF) && std::towupper(wide) != std::towlower(wide);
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

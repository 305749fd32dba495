// WrapText: blanks from the last backwards, then the longest prefix that fits, then one character.
#include "ui/qxWrapText.h"

#include "core/qxFont.h"

std::vector<qxString> WrapText(const qxString& text, float width, qxFont* font)
{
    std::vector<qxString> lines;
    if (font == nullptr)
    {
        if (!text.IsEmpty())
            lines.push_back(text);
        return lines;
    }
    qxString rest = text;
    while (!rest.IsEmpty())
    {
        if (font->GetTextWidth(rest) < width)
        {
            lines.push_back(rest);
            break;
        }
        bool split = false;
        for (int32_t blank = rest.Length() - 1; blank >= 0 && !split; --blank)
        {
            if (rest[blank] != u' ')
                continue;
            const qxString prefix = rest.Substring({0, blank});
            if (font->GetTextWidth(prefix) < width)
            {
                lines.push_back(prefix);
                rest = rest.SubstringFrom(blank + 1);
                split = true;
            }
        }
        if (split)
            continue;
        // No blank helps: the longest prefix that fits, and at least one character so the loop ends.
        int32_t length = 1;
        while (length < rest.Length() && font->GetTextWidth(rest.Substring({0, length + 1})) < width)
            ++length;
        lines.push_back(rest.Substring({0, length}));
        rest = rest.SubstringFrom(length);
    }
    return lines;
}

// qxShaderKeywords: the tables are searched in order; the fixed-function tables list longer words before
// their own beginnings so that prefix matching finds the longest.
#include "render/qxShaderKeywords.h"

#include <cstring>

namespace
{

// Turns words from material and fixed-function description files into integers by scanning small
// constant tables in order. Blend, comparison and stencil words go through a whole-word lookup,
// while texture operations, texture arguments and light types go through a prefix lookup where the
// first hit wins. Both table lookups give qxNoKeyword on a miss, a value the range checks at the
// end reject, so a caller can parse first and test afterwards. Cull words fall back to the
// caller's value instead, and no state is kept between calls.
struct Keyword
{
    const char* word;
    int32_t value;
};

constexpr Keyword kBlend[] = {
    {"Zero", 1},         {"One", 2},           {"SrcColor", 3},         {"InvSrcColor", 4},  {"SrcAlpha", 5},
    {"InvSrcAlpha", 6},  {"DestAlpha", 7},     {"InvDestAlpha", 8},     {"DestColor", 9},    {"InvDestColor", 10},
    {"SrcAlphaSat", 11}, {"BothSrcAlpha", 12}, {"BothInvSrcAlpha", 13}, {"BlendFactor", 14}, {"InvBlendFactor", 15}};
constexpr Keyword kCompare[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                                {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
constexpr Keyword kStencil[] = {{"Keep", 1},    {"Zero", 2},   {"Set", 3},  {"IncrSat", 4},
                                {"DecrSat", 5}, {"Invert", 6}, {"Incr", 7}, {"Decr", 8}};
// Order matters: if "Add" came first, "AddSigned2x" would read as 7 instead of 9, and likewise
// "Modulate" must follow its 2x and 4x forms.
constexpr Keyword kTextureOp[] = {{"Disable", 1},    {"SelectArg1", 2}, {"SelectArg2", 3},  {"Modulate2x", 5},
                                  {"Modulate4x", 6}, {"Modulate", 4},   {"AddSigned2x", 9}, {"AddSigned", 8},
                                  {"AddSmooth", 11}, {"Add", 7},        {"Subtract", 10},   {"DotProduct3", 24},
                                  {"Mad", 25},       {"Lerp", 26}};
constexpr Keyword kTextureArg[] = {{"Current", 1},  {"Diffuse", 0}, {"Texture", 2},
                                   {"Specular", 4}, {"TFactor", 3}, {"Temp", 5}};
constexpr Keyword kLightType[] = {{"Directiona", 3}, {"Positional", 1}, {"Spot", 2}};

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

template <size_t N> int32_t FindWhole(const Keyword (&table)[N], const qxString& value)
{
    for (const Keyword& keyword : table)
    {
        if (EqualsNoCase(value, keyword.word))
            return keyword.value;
    }
    return qxNoKeyword;
}

template <size_t N> int32_t FindPrefix(const Keyword (&table)[N], const qxString& value)
{
    for (const Keyword& keyword : table)
    {
        if (StartsWithNoCase(value, keyword.word))
            return keyword.value;
    }
    return qxNoKeyword;
}

} // namespace

bool EqualsNoCase(const qxString& a, const char* b)
{
    const int32_t length = static_cast<int32_t>(std::strlen(b));
    // Equal lengths turn the prefix test into a full comparison.
    return a.Length() == length && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(const qxString& text, const char* prefix)
{
    const int32_t length = static_cast<int32_t>(std::strlen(prefix));
    // This check keeps the loop from indexing past the end of the text; an empty prefix passes it
    // and matches any text.
    if (text.Length() < length)
        return false;
    for (int32_t i = 0; i < length; ++i)
    {
        // Going through unsigned char keeps a byte above 127 from being sign-extended where char
        // is signed.
        if (Upper(text[i]) != Upper(static_cast<char16_t>(static_cast<unsigned char>(prefix[i]))))
            return false;
    }
    return true;
}

bool ContainsNoCase(const qxString& text, const char* fragment)
{
    // The bound includes Length() so that an empty fragment is found even in empty text.
    for (int32_t i = 0; i <= text.Length(); ++i)
    {
        if (StartsWithNoCase(text.SubstringFrom(i), fragment))
            return true;
    }
    return false;
}

int32_t ParseBlendKeyword(const qxString& value)
{
    return FindWhole(kBlend, value);
}

int32_t ParseCompareKeyword(const qxString& value)
{
    return FindWhole(kCompare, value);
}

int32_t ParseStencilKeyword(const qxString& value)
{
    return FindWhole(kStencil, value);
}

int32_t ParseCullKeyword(const qxString& value, int32_t current)
{
    if (EqualsNoCase(value, "CCW"))
        return 3;
    if (EqualsNoCase(value, "CW"))
        return 2;
    if (EqualsNoCase(value, "None"))
        return 1;
    return current;
}

int32_t ParseTextureOpKeyword(const qxString& value)
{
    return FindPrefix(kTextureOp, value);
}

int32_t ParseTextureArgKeyword(const qxString& value)
{
    int32_t result = FindPrefix(kTextureArg, value);
    // A miss already has both modifier bits set, so returning here only saves the two searches.
    if (result == qxNoKeyword)
        return result;
    // The modifiers combine in either order: "Texture.Alpha.Complement" gives 2 | 0x20 | 0x10 =
    // 0x32.
    if (ContainsNoCase(value, ".Alpha"))
        result |= 0x20;
    if (ContainsNoCase(value, ".Complement"))
        result |= 0x10;
    return result;
}

int32_t ParseLightTypeKeyword(const qxString& value)
{
    return FindPrefix(kLightType, value);
}

int32_t ParseTexCoordSource(const qxString& value)
{
    int32_t result = value.ToInt();
    // At most one flag may be set, because 0x10000 | 0x20000 equals 0x30000 and would read as the
    // reflection flag. The index stays in the low bits: index 1 with ".SphereMap" gives 0x40001.
    if (ContainsNoCase(value, ".CamSpaceNormal"))
        result |= 0x10000;
    else if (ContainsNoCase(value, ".CamSpacePosition"))
        result |= 0x20000;
    else if (ContainsNoCase(value, ".CamSpaceReflection"))
        result |= 0x30000;
    else if (ContainsNoCase(value, ".SphereMap"))
        result |= 0x40000;
    return result;
}

bool IsBlendValue(int32_t value)
{
    // The bounds match the values in kBlend, so zero and qxNoKeyword both fail.
    return value >= 1 && value <= 15;
}

bool IsCompareValue(int32_t value)
{
    return value >= 1 && value <= 8;
}

bool IsStencilValue(int32_t value)
{
    return value >= 1 && value <= 8;
}

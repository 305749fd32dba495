// qxLanguage: the .QXL reader and writer, the text scrambling and the key lookup.
#include "core/qxLanguage.h"

#include "base/qxFileSystem.h"
#include "base/qxLog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The product is computed as an int and the cast keeps its low 8 bits. From 0xA7 (167): 29 * 167 +
// 71 = 4914, and 4914 mod 256 = 50, so the second mask is 0x32.
uint8_t NextMask(uint8_t mask)
{
    return static_cast<uint8_t>(29 * mask + 71);
}

constexpr uint8_t kFirstMask = 0xA7;
constexpr int32_t kMagicLength = 3;
constexpr uint8_t kMagic[kMagicLength] = {'Q', 'X', '2'};

} // namespace

qxString qxLanguage::Scramble(const qxString& text, int32_t kind)
{
    qxString out;
    out.Resize(text.Length());
    uint8_t mask = kFirstMask;
    if (kind == kWideTexts)
    {
        // The mask restarts for each text and steps once per unit, so a text can be decoded
        // without its neighbours. A first unit 'A' (0x0041) becomes 0x0041 ^ 0xA7A7 = 0xA7E6.
        for (int32_t i = 0; i < text.Length(); ++i, mask = NextMask(mask))
            out[i] = static_cast<char16_t>(text[i] ^ (mask * 0x0101));
        return out;
    }
    // The text is turned into bytes before masking, and the loop relies on one byte per unit of
    // the text. A first 'A' is stored as 0x41 ^ 0xA7 = 0xE6.
    const std::string bytes = NarrowString(text);
    for (int32_t i = 0; i < text.Length(); ++i, mask = NextMask(mask))
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(i)]) ^ mask);
    return out;
}

qxString qxLanguage::Descramble(const qxString& stored, int32_t kind)
{
    // Exclusive-or with the same mask sequence undoes itself, so the wide form needs no code of
    // its own.
    if (kind == kWideTexts)
        return Scramble(stored, kind);
    // Narrow texts cannot go back through Scramble, which converts characters to bytes first. Here
    // the raw bytes are unmasked, and only the result is widened as text. The uint8_t cast drops
    // the sign extension: 0xFFE6 gives 0xE6, and 0xE6 ^ 0xA7 = 0x41.
    std::string bytes(static_cast<size_t>(stored.Length()), '\0');
    uint8_t mask = kFirstMask;
    for (int32_t i = 0; i < stored.Length(); ++i, mask = NextMask(mask))
        bytes[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint8_t>(stored[i]) ^ mask);
    return WidenString(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The field order must match the reads in Load. The count must equal the number of WriteEntry
// calls that follow, because Load stops after that many entries.
void qxLanguage::WriteHeader(qxWriter& out, int32_t kind, int32_t count)
{
    out.Write(kMagic, kMagicLength);
    out.WriteInt(0);
    out.WriteInt(0);
    out.WriteInt(kind);
    out.WriteInt(count);
}

// The kind must be the one given to WriteHeader: Load picks the string form for the whole file
// from the header.
void qxLanguage::WriteEntry(qxWriter& out, int32_t key, const qxString& text, int32_t kind)
{
    out.WriteInt(key);
    if (kind == kWideTexts)
        out.WriteWideString(Scramble(text, kind));
    else
        out.WriteString(Scramble(text, kind));
}

bool qxLanguage::Load(const qxString& fileName, qxLanguageTable& texts)
{
    const std::unique_ptr<qxStream> stream = OpenFile(fileName);
    return Load(*stream, texts);
}

bool qxLanguage::Load(qxStream& stream, qxLanguageTable& texts)
{
    // Set before the magic is checked, so this record refers to the new table even when the load
    // returns false.
    table = &texts;
    uint8_t magic[kMagicLength];
    stream.ReadFully(magic, kMagicLength);
    if (magic[0] != kMagic[0] || magic[1] != kMagic[1] || magic[2] != kMagic[2])
    {
        LogPrint("%s is NOT a QXL File", stream.GetName());
        return false;
    }
    // Released only once the magic matches, so a file of another type leaves the name and the
    // extra characters as they were.
    Release();
    stream.ReadInt();
    stream.ReadInt();
    const int32_t kind = stream.ReadInt();
    const int32_t count = stream.ReadInt();
    if (kind != kNarrowTexts && kind != kWideTexts)
        return true;

    std::vector<uint16_t> extras;
    // The count comes from the file: the loop also ends at the first read that runs out of data.
    for (int32_t i = 0; i < count && !stream.Failed(); ++i)
    {
        const int32_t key = stream.ReadInt();
        const qxString stored = kind == kWideTexts ? stream.ReadWideString() : stream.ReadString();
        // Tested between reading and inserting, so an entry cut off in its key or text never
        // reaches the table.
        if (stream.Failed())
            break;
        // Trailing blanks can only be recognised after the mask is removed.
        const qxString text = Descramble(stored, kind).TrimRight();
        if (kind == kWideTexts)
        {
            for (int32_t u = 0; u < text.Length(); ++u)
            {
                const uint16_t unit = text[u];
                if (unit >= 0x100 && std::find(extras.begin(), extras.end(), unit) == extras.end())
                    extras.push_back(unit);
            }
        }
        // An existing key keeps its text, though the characters of the dropped duplicate have
        // already been collected above.
        texts.try_emplace(key, text);
    }
    if (stream.Failed())
        LogPrint("qxEngine: language file %s ends early or is damaged; its remaining texts are missing",
                 stream.GetName());
    extraCharacters.Resize(static_cast<int32_t>(extras.size()));
    for (int32_t i = 0; i < extraCharacters.count; ++i)
        extraCharacters[i] = extras[static_cast<size_t>(i)];
    return true;
}

const qxString& qxLanguage::GetText(int32_t key)
{
    static qxLanguageTable noTable;
    qxLanguageTable& texts = table != nullptr ? *table : noTable;
    const auto found = texts.find(key);
    if (found != texts.end())
        return found->second;
    PrintLevel2Message("qxEngine: Requested key %d is not in language", key);
    // Adding to a std::map moves no existing element, so references returned earlier stay valid.
    return texts.emplace(key, FormatString("Undefined key ^1%d^7", key)).first->second;
}

// The table pointer is left alone, so GetText still finds its texts afterwards.
void qxLanguage::Release()
{
    extraCharacters.Free();
    name = qxString();
}

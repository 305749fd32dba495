// qxLanguage: the texts the player reads, looked up by numeric key in a language table read from a ".QXL"
// file, and the writing of such files (the sample-data builder and tests use it, so the format has one
// definition).
//
// File layout, little-endian: "QX2"; two int32 not used; int32 text kind (0 = 8-bit Windows-1252 texts as
// narrow strings, 1 = UTF-16 texts as wide strings, others: no entries); int32 entry count; then per entry an
// int32 key and the stored text.
//
// Stored texts are scrambled so that the files do not show their texts to a casual look. Unit i of a text is
// combined by exclusive-or with a mask byte m(i): m(0) = 0xA7, m(i + 1) = (29 * m(i) + 71) mod 256. For 8-bit
// texts the mask applies to each byte of the Windows-1252 text; for UTF-16 texts to each unit, with the byte
// repeated in both halves (m(i) * 0x0101). Applying the mask again gives the text back.
#pragma once

#include "base/qxArray.h"
#include "base/qxStream.h"
#include "base/qxWriter.h"

#include <cstdint>
#include <iterator>
#include <map>

using qxLanguageTable = std::map<int32_t, qxString>;

class qxLanguage
{
  public:
    static constexpr int32_t kNarrowTexts = 0;
    static constexpr int32_t kWideTexts = 1;

    qxLanguage() = default;
    ~qxLanguage() { Release(); }

    qxLanguage(const qxLanguage&) = delete;
    qxLanguage& operator=(const qxLanguage&) = delete;

    // Reads the file into the table, which this record then refers to. A key already in the table keeps its
    // text (the first entry of a key wins). Texts lose trailing blanks; for UTF-16 files every character at
    // or above U+0100 is collected once, in order of first appearance, as the extra characters (the fonts
    // make glyphs for them); an 8-bit file leaves none. False, with a log line and the table unchanged, when
    // the file is not a language file. A damaged or short file keeps the entries read before the damage.
    bool Load(const qxString& fileName, qxLanguageTable& texts);
    bool Load(qxStream& stream, qxLanguageTable& texts);

    // The key's text. A key the table lacks gives one level-2 line and the red text "Undefined key <key>",
    // which is added to the table, so later calls return it silently. The reference stays valid until the
    // table is cleared or destroyed.
    const qxString& GetText(int32_t key);

    // Frees the extra characters and empties the name.
    void Release();

    // The form a text is stored in, and back (each is its own inverse). Narrow stored texts hold one byte
    // per unit (as ReadString gives them, sign-extended; only the low 8 bits count).
    static qxString Scramble(const qxString& text, int32_t kind);
    static qxString Descramble(const qxString& stored, int32_t kind);
    // Writes a whole language file from key-text pairs (a table, or any sequence of pairs in file order).
    template <typename Entries> static void Save(qxWriter& out, const Entries& entries, int32_t kind)
    {
        WriteHeader(out, kind, static_cast<int32_t>(std::size(entries)));
        for (const auto& [key, text] : entries)
            WriteEntry(out, key, text, kind);
    }
    static void WriteHeader(qxWriter& out, int32_t kind, int32_t count);
    static void WriteEntry(qxWriter& out, int32_t key, const qxString& text, int32_t kind);

    qxArray<uint16_t> extraCharacters;
    qxLanguageTable* table = nullptr;
    qxString name = u"None";
};

// Fuzz target for language files: any bytes load without a fault, keep only complete entries and leave a
// table the lookups can use.
#include "base/qxMemoryStream.h"
#include "core/qxLanguage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    qxMemoryStream stream(u"Misc\\Fuzz.QXL", data, static_cast<int32_t>(size));
    qxLanguageTable table;
    qxLanguage language;
    language.Load(stream, table);
    // Every entry holds at least its key and its length: more entries than that means lengths went unchecked.
    if (table.size() > size / 8 + 1)
        std::abort();
    for (const auto& [key, text] : table)
        language.GetText(key).Length();
    language.GetText(555662);
    for (const uint16_t unit : language.extraCharacters)
    {
        if (unit < 0x100)
            std::abort();
    }
    return 0;
}

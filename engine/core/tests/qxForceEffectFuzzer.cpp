// Fuzz target for force-feedback effect files: any bytes read without a fault, and a file is either refused
// whole or gives no more effects than its bytes hold, each with a known kind.
#include "base/qxMemoryStream.h"
#include "core/qxForceEffectFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    qxMemoryStream stream(u"Misc\\Fuzz.FFE", data, static_cast<int32_t>(size));
    std::vector<qxForceEffectRecord> effects;
    const bool read = qxForceEffectFile::Read(stream, effects);
    if (!read && !effects.empty())
        std::abort();
    if (size < qxForceEffectFile::kHeaderSize && read)
        std::abort();
    if (read && effects.size() * qxForceEffectFile::kRecordSize + qxForceEffectFile::kHeaderSize > size)
        std::abort();
    for (const qxForceEffectRecord& effect : effects)
    {
        if (effect.kind < qxForceConstant || effect.kind > qxForceFriction || effect.gain < 0 || effect.gain > 10000)
            std::abort();
    }
    return 0;
}

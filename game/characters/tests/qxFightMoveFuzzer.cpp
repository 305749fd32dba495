// Feeds any bytes to the fight-move reader as one move file. The damage bones it keeps must name bones the
// definition has; combos and animations it names are looked up only inside the (empty) game folder.
#include "characters/qxDriverDefinition.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    qxDriverDefinition definition;
    definition.boneNames = {u"ROOT", u"PELVIS", u"SPINE", u"HEAD"};
    qxFightMove move;
    definition.ReadMove(move, std::vector<uint8_t>(data, data + size), u"Fuzz.xml");
    for (const int32_t bone : move.damageBones)
    {
        if (bone < 0 || bone >= static_cast<int32_t>(definition.boneNames.size()))
            std::abort();
    }
    return 0;
}

// The action-key names of the fight-move files.
#include "characters/qxFightMove.h"

namespace
{

// Turns the action-key names of move files into qxFightKey values by searching one small table.
struct KeyName
{
    const char16_t* name;
    int32_t key;
};

constexpr KeyName kKeys[] = {
    {u"AK_HIPUNCH", kFightKeyHighPunch}, {u"AK_LOPUNCH", kFightKeyLowPunch}, {u"AK_HIKICK", kFightKeyHighKick},
    {u"AK_LOKICK", kFightKeyLowKick},    {u"AK_WALK", kFightKeyWalk},        {u"AK_RUN", kFightKeyRun},
    {u"AK_JUMP", kFightKeyJump},
};

} // namespace

int32_t FightKeyFromName(const qxString& name)
{
    // The table's names are upper case, so folding this copy suffices and the caller's text stays
    // unchanged.
    qxString upper = name;
    upper.ToUpper();
    for (const KeyName& entry : kKeys)
    {
        if (upper == qxString(entry.name))
            return entry.key;
    }
    return kFightKeyNone;
}

// The world file's name rules.
#include "world/qxWorldNameRules.h"

#include "base/qxSharedRandom.h"

namespace
{

struct HitSoundRule
{
    const char16_t* prefix;
    int32_t entry;
};

// First match wins: "TRAFFICLITE" and the others are tested in this order.
constexpr HitSoundRule kHitSoundRules[] = {
    {u"DYNAMIC_BARREL_WOOD", 0}, {u"PAAL_WOOD", 0},   {u"DYNAMIC_PHONECELL", 1}, {u"DYNAMIC_PARKMTRA", 3}, {u"PION", 7},
    {u"BARRICADE", 4},           {u"TRAFFICLITE", 5}, {u"DYNAMIC_LEAF", 6},
};
constexpr int32_t kDefaultHitSound = 2;

struct SoundPrefix
{
    const char16_t* prefix;
    int32_t length; // what is dropped, the separator included
};

// The four longer prefixes come before plain "SOUND", which would match them all: tested first, it
// would cut "SOUND_NIGHT_OWL" to "NIGHT_OWL" instead of "OWL". Each length is the prefix's
// character count plus one, so 11 + 1 = 12 for "SOUND_NIGHT".
constexpr SoundPrefix kSoundPrefixes[] = {
    {u"SOUND_MORNING", 14}, {u"SOUND_AFTERNOON", 16}, {u"SOUND_EVENING", 14}, {u"SOUND_NIGHT", 12}, {u"SOUND", 6},
};

// Right after "TRAFFICLITE".
constexpr int32_t kGroupKeyStart = 11;
constexpr int32_t kGroupKeyLength = 3;

bool Holds(const qxString& text, const qxString& part)
{
    // An index at or past the text's length means not found, the same convention the other
    // searches here test for.
    return text.Find(part) < text.Length();
}

} // namespace

int32_t HitSoundEntry(const qxString& upperName)
{
    for (const HitSoundRule& rule : kHitSoundRules)
    {
        if (upperName.StartsWith(rule.prefix))
            return rule.entry;
    }
    return kDefaultHitSound;
}

qxLampRule LampRule(const qxString& upperName, const qxString& upperSecond)
{
    // Test lamp before the other fields: a name that matches nothing still leaves with
    // flareParticles true and the offset (0, -8, -4).
    qxLampRule rule;
    const bool flare = Holds(upperSecond, u"-LIGHTFLARE");
    rule.groundDecal = Holds(upperSecond, u"-LIGHTDECAL");
    rule.lamp = upperName.StartsWith(u"BULB") || flare || rule.groundDecal;
    // A flare beats a ground decal here: with both marks the offset keeps its default, though
    // groundDecal stays set.
    if (!flare)
        rule.offset = rule.groundDecal ? qxVector3(0.0f, 20.0f, 0.0f) : qxVector3(0.0f, -8.0f, -4.0f);
    rule.flareParticles = flare || !rule.groundDecal;
    return rule;
}

bool ParseTrafficLightName(const qxString& upperName, qxTrafficLightName& out)
{
    const int32_t state = upperName.Find(u"STATE");
    const int32_t box = upperName.Find(u"BOX");
    // Both words are checked before out is written, so a failed parse leaves the caller's record
    // untouched.
    if (state >= upperName.Length() || box >= upperName.Length())
        return false;
    out.key = upperName.Substring({kGroupKeyStart, kGroupKeyLength});
    // The numbers are read just behind their words, 5 characters for "STATE" and 3 for "BOX":
    // "TRAFFICLITEA01_STATE2_BOX57" gives key "A01", state 2 and node 57.
    out.state = upperName.ToInt(state + 5);
    out.nodeId = upperName.ToInt(box + 3);
    return true;
}

qxPickupKind PickupKind(const qxString& upperName)
{
    constexpr int32_t kKindCharacter = 6;
    // The length test keeps the read inside the name; "BONUS_B" has exactly seven characters, so
    // index 6 is its 'B'.
    const char16_t kind = upperName.Length() > kKindCharacter ? upperName[kKindCharacter] : u'\0';
    switch (kind)
    {
    case u'A':
        return qxPickupKind::Respect;
    case u'B':
        return qxPickupKind::Repair;
    case u'C':
        return qxPickupKind::Cash;
    default:
        return qxPickupKind::Random;
    }
}

qxString AmbientSoundName(const qxString& spotName)
{
    for (const SoundPrefix& prefix : kSoundPrefixes)
    {
        if (spotName.StartsWith(prefix.prefix))
            return spotName.SubstringFrom(prefix.length);
    }
    return spotName;
}

qxString DropPointName(const qxString& spotName)
{
    const int32_t blank = spotName.FindChar(u' ');
    if (blank >= spotName.Length())
        return {};
    return spotName.SubstringFrom(blank + 1).Trim();
}

uint32_t NextHookerSeed(uint32_t seed)
{
    // The generator is a temporary, so the returned value is the only state: the caller must keep
    // it and pass it in next time.
    return qxSharedRandom(seed).Step();
}

int32_t HookerTypeIndex(uint32_t seed, int32_t count)
{
    // An empty type list gives -1, which callers must test before indexing with it.
    if (count <= 0)
        return -1;
    return qxSharedRandom::MagnitudeIndex(seed, count);
}

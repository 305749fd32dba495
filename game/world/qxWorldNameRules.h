// The rules by which the world file's names become behaviour: the hit sound of a named object, its lamp, its
// traffic light and its pickup, and the sound, hooker and drop-point spots. Names of named objects are
// compared upper-cased (the loader upper-cases them); every rule reads only inside the name.
#pragma once

#include "base/qxString.h"
#include "base/qxVector3.h"

#include <cstdint>

// The hit-sound table entry of a named object: the first prefix that matches, else 2 (light).
int32_t HitSoundEntry(const qxString& upperName);

// A lamp: "BULB..." or a second name holding "-LIGHTDECAL" or "-LIGHTFLARE". Its one light point sits at
// (0, 0, 0) with a flare, (0, 20, 0) for a ground glow without one, else (0, -8, -4); flare particles unless
// it only has a ground glow.
struct qxLampRule
{
    bool lamp = false;
    bool flareParticles = false;
    bool groundDecal = false;
    qxVector3 offset;
};
qxLampRule LampRule(const qxString& upperName, const qxString& upperSecond);

// "TRAFFICLITEkkk...STATEn...BOXid": the group key (the three characters after the prefix), the state index
// and the road node id. False when the name lacks "STATE" or "BOX".
struct qxTrafficLightName
{
    qxString key;
    int32_t state = 0;
    int32_t nodeId = 0;
};
bool ParseTrafficLightName(const qxString& upperName, qxTrafficLightName& out);

// A "BONUS" object's pickup by its seventh character: 'A' respect, 'B' repair, 'C' cash, anything else
// (a shorter name too) random.
enum class qxPickupKind
{
    Respect,
    Repair,
    Cash,
    Random,
};
qxPickupKind PickupKind(const qxString& upperName);

// A "SOUND" spot's sound name: the spot name without "SOUND_MORNING_", "SOUND_AFTERNOON_", "SOUND_EVENING_",
// "SOUND_NIGHT_" or "SOUND_" (empty when the name is no longer than the prefix).
qxString AmbientSoundName(const qxString& spotName);

// A drop point's own name: the text after the first blank, trimmed; empty without a blank.
qxString DropPointName(const qxString& spotName);

// The hookers' generator: seed x 1664525 + 1013904223 in 32 bits, and the type index |seed as int32| mod count
// (|INT_MIN| taken as 2^31).
uint32_t NextHookerSeed(uint32_t seed);
int32_t HookerTypeIndex(uint32_t seed, int32_t count);

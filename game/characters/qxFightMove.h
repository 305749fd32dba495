// qxFightMove: one fight move of a driver, as a move file describes it: the key and modifier keys that start
// it, its begin and end animations, the moves that may follow it, what it does to whoever it hits and the
// bones that hit. Moves are read by a driver definition (qxDriverDefinition.h), which owns every move it read
// in its move cache; the combo list refers to moves of that same cache and may lead back to the move itself.
#pragma once

#include "base/qxString.h"
#include "render/qxAnimation.h"

#include <cstdint>
#include <memory>
#include <vector>

// Action keys of the fight moves; several may be OR-ed into a key modifier.
enum qxFightKey : int32_t
{
    kFightKeyNone = 0,
    kFightKeyHighPunch = 1,
    kFightKeyLowPunch = 2,
    kFightKeyHighKick = 3,
    kFightKeyLowKick = 4,
    kFightKeyWalk = 32,
    kFightKeyRun = 64,
    kFightKeyJump = 128,
};

// "AK_HIPUNCH" .. "AK_JUMP", compared without regard to case; any other text gives kFightKeyNone.
int32_t FightKeyFromName(const qxString& name);

class qxFightMove
{
  public:
    int32_t key = kFightKeyNone;
    int32_t keyModifier = kFightKeyNone;
    std::unique_ptr<qxAnimation> beginAnimation;
    std::unique_ptr<qxAnimation> endAnimation;
    // Not owned: moves of the definition's cache, this one included when a combo leads back to it.
    std::vector<qxFightMove*> combos;
    float damage = 0.0f;
    float force = 0.0f;
    float ragdollTime = 0.0f; // seconds
    int32_t beginSound = 0;
    int32_t hitSound = 0;
    int32_t endSound = 0;
    // Indices into the definition's upper-cased bone names.
    std::vector<int32_t> damageBones;
};

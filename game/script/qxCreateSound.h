// qxCreateSound: plays a sound picked at random from the files matching a name pattern, in 2-D or in 3-D at
// a point or at an entity, once or looping.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxCreateSound : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateSound)

  public:
    explicit qxCreateSound(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // A trigger whose last reported entity carries the sound
    int32_t anchorTrigger = 0;
    // A file pattern under "Audio\\" (may hold * and ?)
    qxString soundName;
    // Play in 3-D
    uint8_t spatial = 0;
    // Position in the anchor's frame, or in the world without an anchor
    qxVector3 offset;
    // 3-D full-volume distance
    float minDistance = 100.0f;
    // 3-D distance of silence
    float maxDistance = 1000.0f;
    uint8_t looped = 0;
    // One-shot sounds use the profile's effects volume setting itself
    uint8_t specialVolume = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

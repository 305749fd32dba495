// qxMPCreateCar: one team of a multiplayer game: a car per player at the spawn locations, respawns, score.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxMPCreateCar : public qxTrigger
{
    QX_DECLARE_CLASS(qxMPCreateCar)

  public:
    explicit qxMPCreateCar(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Starting velocity
    qxVector3 velocity;
    float health = 1000.0f;
    float maxHealth = 1000.0f;
    // Switch the cars' special on
    uint8_t horn = 0;
    // The cars' headlights flag
    uint8_t lights = 0;
    // A model drawn as the cars' driver; empty for none
    qxString driverName;
    // The cars' target priority
    float priority = 0.5f;
    // Pick spawn points at random instead of in order
    uint8_t randomLocations = 0;
    // Objects that answer qxOrientation with a spawn pose
    std::vector<int32_t> spawnLocations;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

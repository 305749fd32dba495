// qxCreateAIDriver: puts AI drivers into the cars that its car triggers report.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCreateAIDriver : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateAIDriver)

  public:
    explicit qxCreateAIDriver(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Triggers asked for the cars that get drivers (the sender when empty)
    std::vector<int32_t> carTriggers;
    // Edited and kept; the game does not use it
    int32_t weaponLevel = 0;
    // Edited and kept
    uint8_t spawnNearTarget = 0;
    // Edited and kept
    uint8_t spawnRockets = 0;
    // 1: the car's special is switched on, 0: off
    uint8_t horn = 0;
    // Edited and kept
    uint8_t followPath = 0;
    // Edited and kept
    qxString firstPathNode;
    // Copied into the driver's second behaviour byte
    uint8_t respawnNearTarget = 0;
    // The car's headlights flag
    uint8_t lights = 0;
    // Edited and kept
    uint8_t nonAggressive = 0;
    // The driver's top speed
    float maxVelocity = 1000000.0f;
    // The driver's throttle level
    float maxAcceleration = 1.0f;
    // Handed to every new driver as its target sources
    std::vector<int32_t> route;
    // The driver may fire and boost
    uint8_t allowWeaponControl = 1;
    // Copied into the driver's first behaviour byte
    uint8_t allowBoostControl = 1;
    // Copied into the driver's third behaviour byte
    uint8_t crushTraffic = 0;
    // A model drawn as the car's driver; empty for none
    qxString driverName;
    // The car's target priority
    float priority = 0.5f;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

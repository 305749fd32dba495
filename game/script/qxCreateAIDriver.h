// qxCreateAIDriver: puts AI drivers into the cars that its car triggers report.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "core/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCreateAIDriver : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateAIDriver)

  public:
    explicit qxCreateAIDriver(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // triggers asked for the cars that get drivers (the sender when empty)
    std::vector<int32_t> carTriggers;
    // edited and kept; the game does not use it
    int32_t weaponLevel = 0;
    // edited and kept
    uint8_t spawnNearTarget = 0;
    // edited and kept
    uint8_t spawnRockets = 0;
    // 1: the car's special is switched on, 0: off
    uint8_t horn = 0;
    // edited and kept
    uint8_t followPath = 0;
    // edited and kept
    qxString firstPathNode;
    // copied into the driver's second behaviour byte
    uint8_t respawnNearTarget = 0;
    // the car's headlights flag
    uint8_t lights = 0;
    // edited and kept
    uint8_t nonAggressive = 0;
    // the driver's top speed
    float maxVelocity = 1000000.0f;
    // the driver's throttle level
    float maxAcceleration = 1.0f;
    // handed to every new driver as its target sources
    std::vector<int32_t> route;
    // the driver may fire and boost
    uint8_t allowWeaponControl = 1;
    // copied into the driver's first behaviour byte
    uint8_t allowBoostControl = 1;
    // copied into the driver's third behaviour byte
    uint8_t crushTraffic = 0;
    // a model drawn as the car's driver; empty for none
    qxString driverName;
    // the car's target priority
    float priority = 0.5f;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

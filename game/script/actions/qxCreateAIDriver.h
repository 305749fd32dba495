// qxCreateAIDriver: hands cars over to computer drivers. Fired, it asks each of its car triggers (or the
// trigger that fired it) which entities they stand for, takes the last one each reports and, when that is a
// car, replaces the car's driver with a new qxAIDriver given the action's speed, throttle level, target
// sources and weapon permission; then it fires its targets. Asked, it reports the cars it equipped that
// still exist.
//
// It runs where triggers fire (the host or a single-player game): the cars it drives reach the peers through
// their own network state.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class qxCar;
class qxMeshInstance;
struct qxGetTriggerTarget;

class qxCreateAIDriver : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateAIDriver)
    QX_DECLARE_MESSAGE_MAP(qxCreateAIDriver, qxTrigger)

  public:
    explicit qxCreateAIDriver(qxScriptServices* services = nullptr);
    ~qxCreateAIDriver() override;

    // The handles taken from the car triggers, one per source and trigger, in order (also those that named
    // no car); not saved. Pruned of dead handles when reported.
    std::vector<int32_t> equippedCars;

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
    // Handed to every new driver as its target sources: the script objects whose entities it hunts
    std::vector<int32_t> route;
    // The driver may fire and boost
    uint8_t allowWeaponControl = 1;
    // Copied into the driver's first behaviour byte
    uint8_t allowBoostControl = 1;
    // Copied into the driver's third behaviour byte
    uint8_t crushTraffic = 0;
    // A model drawn as the car's driver; empty keeps the car's
    qxString driverName;
    // The car's target priority
    float priority = 0.5f;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    // A new AI driver in the car, in place of the one it had.
    void Equip(qxCar& car);
    void GiveDriverModel(qxCar& car);

    // The driver models this action made, by car handle: the car only points at its model.
    std::map<int32_t, std::unique_ptr<qxMeshInstance>> m_driverModels;
};

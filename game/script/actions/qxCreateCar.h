// qxCreateCar: puts a car of a named type into the game at its pose, with its health, priority, paint,
// horn, lights, spotlight and boost, and reports the cars it made.
// Fired, it builds the car in the game world's scene and fires its targets; asked, it reports the cars it made
// that still exist; a car that names a driver gets the driver's animated body in its seat.
//
// In a network game only the host builds on a firing: it takes the two handles, resolves the car type and sends
// both with the type's name hash (qxCreateCarMessage) to the same action on every peer before it builds its own
// car; a peer builds the same car under the same handles, refusing handles it could not own (0, a client's
// range, in use). A client's own firing builds nothing. In the mission editor it draws the car it would make.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCar;
struct qxCreateCarMessage;
struct qxGetTriggerTarget;
struct qxTriggerOrientation;
struct qxTriggerRender;

class qxCreateCar : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateCar)
    QX_DECLARE_MESSAGE_MAP(qxCreateCar, qxTrigger)

  public:
    explicit qxCreateCar(qxScriptServices* services = nullptr);

    // Destroys the cars it made (through their drivers when they have one), then itself.
    void OnDestroy() override;

    // Handles of the cars made, in order; not saved.
    std::vector<int32_t> createdCars;

    // The car type name
    qxString carType;
    qxVector3 position;
    qxQuaternion rotation;
    // Starting velocity in the car's own frame
    qxVector3 velocity;
    float health = 1000.0f;
    float maxHealth = 1000.0f;
    // 1: the car's special is switched on at creation
    uint8_t horn = 0;
    // The car's headlights flag
    uint8_t lights = 0;
    // A driver definition; empty for no driver body
    qxString driverName;
    // The car's target priority
    float priority = 0.5f;
    // Paint index
    int32_t colour = 0;
    // The car's spotlight flag
    uint8_t allowSpot = 0;
    // The boost gauge's starting amount
    float boost = 1.0f;

    // Runtime flags handed to the car, not saved (the Rush parameter writes them): the car's automatic gearbox,
    // and its no-lock flag, which a human Rush or lobby car clears so that races count it as a player's entry.
    uint8_t automaticGearbox = 1;
    uint8_t noLock = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* trigger, const qxMessageContext&);
    void OnCreateMessage(const qxCreateCarMessage& message, const qxMessageContext&);
    void OnPreCache();
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnOrientation(qxTriggerOrientation& pose, const qxMessageContext&);
    // The mission editor's view: the car a firing would make, in its paint, at the action's pose.
    void OnRender(const qxTriggerRender& render, const qxMessageContext&);
    // The car of the type (an index of the car-type table) under the handle, in the game world's scene; false
    // when it could not be built.
    bool BuildCar(int32_t typeIndex, int32_t handle, int32_t driverHandle);
    // The animated driver of the driver name, registered under the handle as the car's dependent entity.
    void SeatDriver(qxCar& car, int32_t driverHandle);

    // The pre-cache looked the type up once.
    bool m_preCached = false;
};

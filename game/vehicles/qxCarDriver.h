// What a car asks of the party that owns it and of the driver that steers it: the drivers and the players of
// game/characters are these. The car finds its owner by handle and the driver through the owner, the weapons
// read the driver's aim, and when the owner's player leaves a network game the car sends both away before it
// goes itself.
#pragma once

#include "base/qxVector3.h"

#include <cstdint>

class qxCarOwner;

class qxCarDriver
{
  public:
    virtual ~qxCarDriver() = default;

    // The car calls this for every contact it handles.
    virtual void OnCarContact() {}
    // The computer steers: its driver brings a car that lost control back itself, or leaves it where it lies. A
    // player's car (the local human's, or on the host a network player's) comes back by itself (qxCar).
    virtual bool IsComputer() const { return false; }
    // The owner the driver is bound to; null when none (or gone).
    virtual qxCarOwner* GetBoundOwner() const = 0;
    // Its player has left the game: the driver lets go of its car and ends itself.
    virtual void LeaveGame() = 0;

    // Copied by the car from each qxCarInput that reaches a car with a weapon; read by the weapons.
    qxVector3 aimPosition{0.0f, 0.0f, 0.0f};
    qxVector3 aimDirection{0.0f, 0.0f, 0.0f};
    int32_t target = 0;
    int32_t forcedTarget = 0;
    // Clear: no manual gear change, no boost, no weapons; the car's checkpoint time stands still.
    uint8_t enabled = 1;
};

class qxCarOwner
{
  public:
    virtual ~qxCarOwner() = default;

    // The driver bound to the owner; null when none, or when its handle names something that is not a driver.
    virtual qxCarDriver* GetCarDriver() const = 0;
    // The handle the bound driver wrote (0 for none), whatever it names now.
    virtual int32_t GetDriverHandle() const = 0;
    // The owner's player has left the game with the car under the handle: the owner lets go of that car and
    // ends itself.
    virtual void LeaveGame(int32_t carHandle) = 0;
};

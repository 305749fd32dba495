// What the respect and cash pickups add to: the player's profile (the front end implements it, through the
// scripts' profile).
#pragma once

#include <cstdint>

class qxPickupProfile
{
  public:
    virtual ~qxPickupProfile() = default;

    // The counter grows by the amount (held to its range) and the profile saves.
    virtual void AddRespect(int32_t amount) = 0;
    virtual void AddMoney(int32_t amount) = 0;
};

// Stand-in for the player object, until the characters and drivers are built: the handles of the player's
// character, car and driver and the in-car flag, with the car looked up by handle. The game session owns its
// local player.
#pragma once

#include "core/qxEntityManager.h"
#include "vehicles/qxCar.h"

#include <cstdint>

class qxPlayer
{
  public:
    explicit qxPlayer(qxEntityManager& manager) : m_manager(manager) {}

    // The player's car; null on foot or when the car is gone.
    qxCar* GetCar() const
    {
        if (inCar == 0 || carHandle == 0)
            return nullptr;
        return dynamic_cast<qxCar*>(m_manager.FindObjectByHandle(carHandle));
    }

    int32_t characterHandle = 0;
    int32_t carHandle = 0;
    int32_t driverHandle = 0;
    uint8_t inCar = 1;

  private:
    qxEntityManager& m_manager;
};

// Stand-in for the drivers, until the characters and drivers are built: the one operation the game session
// asks of a car's driver, putting its car back on the road.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

class qxDriver
{
  public:
    virtual ~qxDriver() = default;
    // Puts the driver's car at the position with the orientation.
    virtual void PlaceCar(const qxVector3& position, const qxQuaternion& orientation) = 0;
};

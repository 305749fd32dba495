// qxRemoteDriver: the driver of a car another machine controls in a network race. It owns a player for that
// car and does nothing itself: the car's state arrives over the network. The race start registers it under
// a handle the host chose (qxDriver::Register, which refuses a handle already in use).
#pragma once

#include "characters/qxDriver.h"

class qxRemoteDriver : public qxDriver
{
    QX_DECLARE_CLASS(qxRemoteDriver)
    QX_DECLARE_MESSAGE_MAP(qxRemoteDriver, qxDriver)

  public:
    // Its own player joins the manager at once.
    explicit qxRemoteDriver(qxEntityManager& manager);
};

// qxRemoteDriver: a player of its own and no behaviour.
#include "characters/qxRemoteDriver.h"

#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"

qxRemoteDriver::qxRemoteDriver(qxEntityManager& manager)
{
    MakeOwnPlayer(manager);
}

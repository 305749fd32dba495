// qxRemoteDriver: a player of its own and no behaviour.
#include "characters/qxRemoteDriver.h"

#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"

qxRemoteDriver::qxRemoteDriver(qxEntityManager& manager)
{
    // The manager owns the player from here on; a game reset ends it.
    auto* const player = new qxPlayer();
    manager.AddObject(player);
    SetPlayerManager(&manager);
    SetPlayer(player);
}

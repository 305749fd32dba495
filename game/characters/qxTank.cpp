// qxTank: its message table.
#include "characters/qxTank.h"

#include "core/qxMessageIds.h"
#include "effects/qxGameMessages.h"
#include "world/qxVisibilityGrid.h"

qxTank::qxTank(const qxCarType*)
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxVisTestPayload::kMessageId, OnVisTest);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    // The scene owns the tank once a spawner adds it, and a game reset ends it as it ends the other bosses.
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
}

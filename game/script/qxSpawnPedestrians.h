// qxSpawnPedestrians: keeps ambient pedestrians walking around its zones (see qxSpawner for its settings).
#pragma once

#include "script/qxSpawner.h"

class qxSpawnPedestrians : public qxSpawner
{
    QX_DECLARE_CLASS(qxSpawnPedestrians)

  public:
    explicit qxSpawnPedestrians(qxScriptServices* services = nullptr) : qxSpawner(services, 3000.0f, 1000.0f, 3500.0f)
    {
    }
};

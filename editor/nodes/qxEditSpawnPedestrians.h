// qxEditSpawnPedestrians: the node of the ambient pedestrians spawner (qxSpawnPedestrians); see qxEditSpawnerOf.
#pragma once

#include "editor/qxEditSpawner.h"

#include "script/qxSpawnPedestrians.h"

class qxEditSpawnPedestrians : public qxEditSpawnerOf<qxSpawnPedestrians>
{
  public:
    explicit qxEditSpawnPedestrians(qxScriptServices* services = nullptr) : qxEditSpawnerOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditSpawnPedestrians"; }
};

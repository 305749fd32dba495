// qxEditSpawnPedestrians: the node of the ambient pedestrians spawner (qxSpawnPedestrians); see qxEditSpawnerOf.
#pragma once

#include "editor/nodes/qxEditSpawner.h"

#include "script/actions/qxSpawnPedestrians.h"

class qxEditSpawnPedestrians : public qxEditSpawnerOf<qxSpawnPedestrians>
{
  public:
    explicit qxEditSpawnPedestrians(qxScriptServices* services = nullptr) : qxEditSpawnerOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditSpawnPedestrians"; }
};

// qxEditSpawnTraffic: the node of the ambient traffic spawner (qxSpawnTraffic); see qxEditSpawnerOf.
#pragma once

#include "editor/qxEditSpawner.h"

#include "script/qxSpawnTraffic.h"

class qxEditSpawnTraffic : public qxEditSpawnerOf<qxSpawnTraffic>
{
  public:
    explicit qxEditSpawnTraffic(qxScriptServices* services = nullptr) : qxEditSpawnerOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditSpawnTraffic"; }
};

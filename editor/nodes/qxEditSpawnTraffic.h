// qxEditSpawnTraffic: the node of the ambient traffic spawner (qxSpawnTraffic); see qxEditSpawnerOf.
#pragma once

#include "editor/nodes/qxEditSpawner.h"

#include "script/actions/qxSpawnTraffic.h"

class qxEditSpawnTraffic : public qxEditSpawnerOf<qxSpawnTraffic>
{
  public:
    explicit qxEditSpawnTraffic(qxScriptServices* services = nullptr) : qxEditSpawnerOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditSpawnTraffic"; }
};

// qxSpawner: what the traffic and pedestrian spawners share: their zones, distances and counts, in one saved
// form. Each spawner sets its own distances.
// The pedestrian spawner acts in the game; the traffic spawner holds, saves and loads its settings only.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxSpawner : public qxTrigger
{
  public:
    // Triggers whose reported entities are the zones.
    std::vector<int32_t> zoneTriggers;
    // The outer ring's radius.
    float spawnInDistance = 0.0f;
    // The inner ring's radius.
    float spawnOutDistance = 0.0f;
    // What lies this close to a zone stays.
    float removeDistance = 0.0f;
    // The pool's size and how many are kept in the world.
    int32_t count = 64;
    // Edited and kept; the spawners do not use it.
    int32_t type = 0;
    // Fill the world at once when started.
    uint8_t fullStart = 1;
    // Edited and kept; the spawners do not use it.
    uint8_t instantEmpty = 1;

  protected:
    qxSpawner(qxScriptServices* services, float spawnIn, float spawnOut, float remove)
        : qxTrigger(services), spawnInDistance(spawnIn), spawnOutDistance(spawnOut), removeDistance(remove)
    {
    }

    void Transfer(qxDumpFields& fields) override;
};

// qxSpawnBoss: brings a boss into the world at a placed pose: "Chopper", "Rock" or "Tank".
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxSpawnBoss : public qxTrigger
{
    QX_DECLARE_CLASS(qxSpawnBoss)

  public:
    explicit qxSpawnBoss(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Compared exactly
    qxString bossKind = u"Chopper";
    qxVector3 position;
    qxQuaternion rotation;
    // Edited and kept; the game does not use it
    int32_t pathTrigger = 0;
    // The chopper's waypoints
    std::vector<int32_t> bossTriggers;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

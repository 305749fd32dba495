// qxSpawnTraffic: keeps moving traffic around the focus points and shows parked cars at the "PARKED"
// helpers (see qxSpawner for its settings).
#pragma once

#include "script/qxSpawner.h"

class qxSpawnTraffic : public qxSpawner
{
    QX_DECLARE_CLASS(qxSpawnTraffic)

  public:
    explicit qxSpawnTraffic(qxScriptServices* services = nullptr) : qxSpawner(services, 1500.0f, 1000.0f, 2000.0f) {}
};

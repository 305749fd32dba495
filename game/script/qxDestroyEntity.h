// qxDestroyEntity: destroys the entities its targets report.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxDestroyEntity : public qxTrigger
{
    QX_DECLARE_CLASS(qxDestroyEntity)

  public:
    explicit qxDestroyEntity(qxScriptServices* services = nullptr) : qxTrigger(services) {}
};

// qxEntityCache: collects the entities its senders report and reports them on.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxEntityCache : public qxTrigger
{
    QX_DECLARE_CLASS(qxEntityCache)

  public:
    explicit qxEntityCache(qxScriptServices* services = nullptr) : qxTrigger(services) {}
};

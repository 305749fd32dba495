// qxTriggerTarget: a placed pose that other actions use as their place, optionally riding with an anchor.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxTriggerTarget : public qxTrigger
{
    QX_DECLARE_CLASS(qxTriggerTarget)

  public:
    explicit qxTriggerTarget(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    qxVector3 position;
    qxQuaternion rotation;
    // An object whose pose carries this one; 0 for none
    int32_t anchorTrigger = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

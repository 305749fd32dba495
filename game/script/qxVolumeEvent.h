// qxVolumeEvent: what the enter, leave and near events share: one layout, the entity they report, and the
// same saved form. Each event answers its own volume message.
// The objects hold, save and load their settings; they do not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxVolumeEvent : public qxTrigger
{
  public:
    // Not saved: the entity of the last event, which the event reports to askers.
    int32_t subject = 0;
    // 0: report the entity that entered or left; 1: the entity the volume is attached to.
    int32_t referMode = 0;

  protected:
    explicit qxVolumeEvent(qxScriptServices* services) : qxTrigger(services) {}

    void Transfer(qxDumpFields& fields) override;
};

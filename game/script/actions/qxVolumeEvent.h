// qxVolumeEvent: what the enter, leave and near events share: one layout, one saved form, and the same answer
// to their volume message (each event registers its own): while enabled, remember the entity the report
// concerns and fire. Actions the event fires ask it for that entity.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

struct qxGetTriggerTarget;
struct qxVolumeReport;

class qxVolumeEvent : public qxTrigger
{
    QX_DECLARE_MESSAGE_MAP(qxVolumeEvent, qxTrigger)

  public:
    // While enabled: subject = the entity that entered or left (mode 0) or the one the volume rides on
    // (mode 1), then the targets fire with the event as sender. Not mirrored.
    virtual void OnVolume(const qxVolumeReport& report);

    // Not saved: the entity of the last event, which the event reports to askers.
    int32_t subject = 0;
    // 0: report the entity that entered or left; 1: the entity the volume is attached to.
    int32_t referMode = 0;

  protected:
    explicit qxVolumeEvent(qxScriptServices* services);

    void Transfer(qxDumpFields& fields) override;
    // What each event registers for its own volume message.
    void OnVolumeMessage(const qxVolumeReport& report, const qxMessageContext&);

  private:
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
};

// qxPlayerCarTrigger: a splitter that passes the three volume messages on to three lists. Only the mission
// editor makes it (the game's class registry leaves it out, so a script holding one is refused).
//
// Like qxVolumeTrigger it is laid out like a trigger without being one; its message table has no fallback,
// and it does not answer qxTriggerDestroy, so whoever made it deletes it.
// It passes the reports on whether or not it is enabled and whatever the machine's part in a network game.
#pragma once

#include "script/machinery/qxScriptObject.h"

#include <cstdint>
#include <vector>

struct qxVolumeReport;

class qxPlayerCarTrigger : public qxScriptObject
{
    QX_DECLARE_CLASS(qxPlayerCarTrigger)
    QX_DECLARE_MESSAGE_MAP(qxPlayerCarTrigger, qxScriptObject)

  public:
    // Its enabled flag is kept for the layout; nothing reads it.
    explicit qxPlayerCarTrigger(qxScriptServices* services = nullptr);

    // The editor's normal links; the game never reads them.
    std::vector<int32_t> targets;
    std::vector<int32_t> enterTargets;
    std::vector<int32_t> leaveTargets;
    std::vector<int32_t> nearTargets;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    // Answered, and nothing more.
    void OnTrigger() {}
    void OnEnter(qxVolumeReport& report, const qxMessageContext&);
    void OnNear(qxVolumeReport& report, const qxMessageContext&);
    void OnLeave(qxVolumeReport& report, const qxMessageContext&);
};

// qxRandomTrigger: passes a trigger on to a number of its enabled targets chosen at random, and reports the
// entities of as many targets chosen at random when asked for its targets. The choices come from the engine's
// generator, so a script's choices repeat from run to run.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

struct qxGetTriggerTarget;

class qxRandomTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxRandomTrigger)
    QX_DECLARE_MESSAGE_MAP(qxRandomTrigger, qxTrigger)

  public:
    explicit qxRandomTrigger(qxScriptServices* services = nullptr);

    // While enabled: up to count different targets among those that say they are enabled get the trigger with
    // the sender it came with, straight (no firing passes, no mirroring: the choice is made once, here).
    virtual void Trigger(int32_t sender);
    // Up to count different targets, enabled or not, append their entities to the asker's list.
    virtual void ReportTargets(qxGetTriggerTarget& asker);

    // How many targets are chosen
    int32_t fireCount = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
};

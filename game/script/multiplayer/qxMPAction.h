// qxMPAction: sends a score or game event (qxMPActionMessage) to chosen receivers or to the entities they
// report, here and, when hosting, on the peers.
// Fired while enabled, it takes the last entity its source reports, and hands {action, value, entity} to each
// receiver (the sender when the list is empty). A receiver that takes the message (a team, the score menu) has
// acted; the host sends it the same message on the peers. A receiver that does not take it is asked for its
// entities, and each gets the message on the peers (when hosting) and here. Then it fires its targets.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxMPAction : public qxTrigger
{
    QX_DECLARE_CLASS(qxMPAction)
    QX_DECLARE_MESSAGE_MAP(qxMPAction, qxTrigger)

  public:
    explicit qxMPAction(qxScriptServices* services = nullptr);

    // Who gets the message (the sender when empty)
    std::vector<int32_t> receivers;
    // A trigger whose last reported entity goes into the message
    int32_t sourceTrigger = 0;
    // 0 add score, 1 del score, 2 add death, 3 del death, 4 add kill, 5 del kill, 6 end game
    int32_t action = 0;
    int32_t value = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};

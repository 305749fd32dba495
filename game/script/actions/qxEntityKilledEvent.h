// qxEntityKilledEvent: fires when entities it watches die, and reports the victim or the killer. Triggering it
// makes it listen to its sender (when the sender is an entity that takes listeners) or to the entities the
// sender reports.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

struct qxEntityKilled;
struct qxGetTriggerTarget;

class qxEntityKilledEvent : public qxTrigger
{
    QX_DECLARE_CLASS(qxEntityKilledEvent)
    QX_DECLARE_MESSAGE_MAP(qxEntityKilledEvent, qxTrigger)

  public:
    explicit qxEntityKilledEvent(qxScriptServices* services = nullptr);

    // Enabled or not, and not mirrored: starts watching the sender, or what it reports. An entity watched
    // already is not listed twice (entities that keep one listener entry would die only once for both).
    virtual void Watch(int32_t sender);
    // The death of a watched entity leaves the list in any case; while enabled, the subject is set and the
    // targets fire (mode 0 every death, mode 1 once the list is empty).
    virtual void OnKilled(const qxEntityKilled& killed);

    // Not saved: the entity reported by the last firing.
    int32_t subject = 0;
    // Not saved: the entities listened to that have not died yet.
    std::vector<int32_t> watched;
    // 0 the victim, 1 the killer
    int32_t reportMode = 0;
    // 0 on every death, 1 once every watched entity died
    int32_t fireMode = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    // Listens to the entity and lists it; false when the entity takes no listeners.
    bool Listen(int32_t entity);
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnEntityKilled(const qxEntityKilled& news, const qxMessageContext&);
};

// qxEntityCache: keeps a record of what its senders report. Each trigger adds the sender's entities to the
// cache (duplicates kept) and fires the targets with the cache as sender; askers get the whole cache until a
// reset empties it.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

struct qxGetTriggerTarget;

class qxEntityCache : public qxTrigger
{
    QX_DECLARE_CLASS(qxEntityCache)
    QX_DECLARE_MESSAGE_MAP(qxEntityCache, qxTrigger)

  public:
    explicit qxEntityCache(qxScriptServices* services = nullptr);

    // While enabled: appends what the sender reports, then fires. Not mirrored.
    virtual void Trigger(int32_t sender);
    // Empties the cache, enabled or not.
    virtual void Reset() { cache.clear(); }

    // Not saved: the entities collected, in order; handles of entities gone since stay (askers check them).
    std::vector<int32_t> cache;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnReset();
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
};

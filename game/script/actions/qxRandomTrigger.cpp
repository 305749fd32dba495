// qxRandomTrigger: the random choice among its targets.
#include "script/actions/qxRandomTrigger.h"

#include "base/qxRandom.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxFiringChain.h"
#include "script/machinery/qxScriptMessages.h"

namespace
{
// The index of the next draw among count entries.
size_t DrawIndex(size_t count)
{
    return static_cast<size_t>(RandomInt15()) % count;
}
} // namespace

qxRandomTrigger::qxRandomTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
}

void qxRandomTrigger::Transfer(qxDumpFields& fields)
{
    fields.Int(fireCount);
    qxTrigger::Transfer(fields);
}

void qxRandomTrigger::Trigger(int32_t sender)
{
    qxEntityManager* const manager = GetManager();
    if (!IsEnabled() || manager == nullptr)
        return;
    // Targets that do not answer the question (a volume trigger) are never chosen.
    const int32_t count = fireCount;
    std::vector<int32_t> candidates;
    for (const int32_t handle : targets)
    {
        qxMessageReceiver* const target = manager->FindObjectByHandle(handle);
        qxTriggerEnabled answer;
        if (target != nullptr && target->Handle(qxTriggerEnabled::kMessageId, &answer, sizeof(answer), 0) != 0 &&
            answer.enabled != 0)
            candidates.push_back(handle);
    }
    qxFiringLink link(GetServices(), manager, GetHandle());
    if (!link.Passes())
    {
        // Carried on once the stack has unwound: the choice is made then, among the targets enabled then.
        if (link.MayWait())
            link.Wait([manager, handle = GetHandle(), sender] {
                if (auto* const random = manager->Find<qxRandomTrigger>(handle))
                    random->Trigger(sender);
            });
        return;
    }
    // Count and candidates are copies: a chosen target may destroy this trigger.
    for (int32_t i = 0; i < count && !candidates.empty() && !link.Stops(); ++i)
    {
        const size_t k = DrawIndex(candidates.size());
        const int32_t chosen = candidates[k];
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
        // Looked up afresh: an earlier choice may have destroyed it.
        if (qxMessageReceiver* const target = manager->FindObjectByHandle(chosen))
        {
            qxTriggerMessage message(sender);
            target->Handle(qxTriggerMessage::kMessageId, &message, sizeof(message), 0);
        }
    }
}

void qxRandomTrigger::ReportTargets(qxGetTriggerTarget& asker)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    // A target that is this trigger again, or leads back to it, would ask without end.
    qxFiringLink link(GetServices(), manager, GetHandle());
    if (!link.Passes())
        return;
    std::vector<int32_t> pool = targets;
    for (int32_t i = 0; i < fireCount && !pool.empty() && !link.Stops(); ++i)
    {
        const size_t k = DrawIndex(pool.size());
        const int32_t chosen = pool[k];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
        // The asker's own payload: the chosen target appends to what is there.
        if (qxMessageReceiver* const target = manager->FindObjectByHandle(chosen))
            target->Handle(qxGetTriggerTarget::kMessageId, &asker, sizeof(asker), 0);
    }
}

void qxRandomTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxRandomTrigger::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    ReportTargets(query);
}

// qxCompareTrigger: its saved fields, in file order, ahead of the qxTrigger part; the comparison.
#include "script/actions/qxCompareTrigger.h"

#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"

#include <algorithm>

// Branches on whether two sets of entity handles overlap. OnTrigger passes the message's sender to
// Trigger, which collects both sets through the entity manager, lets Compare decide and fires one
// of two lists. Transfer carries the mode and the lists.
void qxCompareTrigger::Transfer(qxDumpFields& fields)
{
    fields.Int(compareMode);
    fields.RefList(listB);
    fields.RefList(listA);
    if (fields.Has(6))
        fields.RefList(elseTargets);
    qxTrigger::Transfer(fields);
}

qxCompareTrigger::qxCompareTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_ON_MESSAGE(OnTrigger);
}

qxString qxCompareTrigger::ModeText(int32_t mode)
{
    // Other values don't survive a round trip: 5 shows as "==" and parses back as 0.
    return mode == 1 ? u"!=" : u"==";
}

int32_t qxCompareTrigger::ParseMode(const qxString& text)
{
    return text == u"!=" ? 1 : 0;
}

bool qxCompareTrigger::Compare(int32_t mode, const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    // With a = {3, 7} and b = {7, 9}, 7 is shared: mode 0 gives true, mode 1 false.
    const bool shared = std::any_of(a.begin(), a.end(),
                                    [&b](int32_t handle) { return std::find(b.begin(), b.end(), handle) != b.end(); });
    return mode == 1 ? !shared : shared;
}

void qxCompareTrigger::Trigger(int32_t sender)
{
    qxEntityManager* const manager = GetManager();
    if (!IsEnabled() || manager == nullptr)
        return;
    std::vector<int32_t> a = CollectReportedTargets(*manager, listA);
    // Also taken when listA has triggers but they report nothing. If a is still empty, mode 1
    // fires the targets and other modes the else list.
    if (a.empty())
        a = CollectReportedTargets(*manager, {sender});
    const std::vector<int32_t> b = CollectReportedTargets(*manager, listB);
    if (Compare(compareMode, a, b))
        Fire();
    else
        FireList(elseTargets);
}

void qxCompareTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

// qxHurtEntity: its saved fields, in file order, ahead of the qxTrigger part; the damage it deals.
#include "script/actions/qxHurtEntity.h"

#include "core/qxEntityManager.h"
#include "effects/qxDamageMessage.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"

void qxHurtEntity::Transfer(qxDumpFields& fields)
{
    fields.RefList(victimTriggers);
    fields.Ref(attackerTrigger);
    fields.Int(damageType);
    fields.Float(damage);
    qxTrigger::Transfer(fields);
}

qxHurtEntity::qxHurtEntity(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxHurtEntity::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    const int32_t sender = TriggerSender(message);
    qxDamageMessage hurt;
    const std::vector<int32_t> attackers = CollectReportedTargets(*scene, {attackerTrigger});
    if (!attackers.empty() && attackers.back() != 0 && scene->FindObjectByHandle(attackers.back()) != nullptr)
        hurt.attacker = attackers.back();
    hurt.amount = damage;
    hurt.kind = damageType;
    hurt.forced = 1;
    const std::vector<int32_t> asked = victimTriggers.empty() ? std::vector<int32_t>{sender} : victimTriggers;
    for (const int32_t trigger : asked)
    {
        // A fresh answer per trigger: an entity that two triggers report is hurt once per report.
        for (const int32_t victim : CollectReportedTargets(*scene, {trigger}))
        {
            // Each receiver gets its own copy: a receiver may change the record it is handed.
            qxDamageMessage copy = hurt;
            SendDamageMessage(scene, victim, copy, 0);
        }
    }
    Fire();
}

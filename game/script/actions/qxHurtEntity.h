// qxHurtEntity: damages the entities that its victim triggers report (or, with none listed, the entities its
// sender reports), naming as attacker the last entity its attacker trigger reports; then fires its targets.
// The damage goes to each entity in-process and is never sent over the network.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxHurtEntity : public qxTrigger
{
    QX_DECLARE_CLASS(qxHurtEntity)
    QX_DECLARE_MESSAGE_MAP(qxHurtEntity, qxTrigger)

  public:
    explicit qxHurtEntity(qxScriptServices* services = nullptr);

    std::vector<int32_t> victimTriggers;
    // A trigger whose last reported entity is named as the attacker
    int32_t attackerTrigger = 0;
    // 0 fire, 1 explosion, 2 bullet, 3 hit
    int32_t damageType = 3;
    float damage = 0.0f;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};

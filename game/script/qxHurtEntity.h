// qxHurtEntity: damages the entities its victim triggers report.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxHurtEntity : public qxTrigger
{
    QX_DECLARE_CLASS(qxHurtEntity)

  public:
    explicit qxHurtEntity(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    std::vector<int32_t> victimTriggers;
    // A trigger whose last reported entity is named as the attacker
    int32_t attackerTrigger = 0;
    // 0 fire, 1 explosion, 2 bullet, 3 hit
    int32_t damageType = 3;
    float damage = 0.0f;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

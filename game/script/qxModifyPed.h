// qxModifyPed: changes the mode, animation, health and target of scripted pedestrians other triggers report.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxModifyPed : public qxTrigger
{
    QX_DECLARE_CLASS(qxModifyPed)

  public:
    explicit qxModifyPed(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    uint8_t setMode = 0;
    int32_t mode = 0;
    uint8_t setAnimation = 0;
    qxString animationName;
    uint8_t setHealth = 0;
    float health = 25.0f;
    uint8_t setMaxHealth = 0;
    float maxHealth = 25.0f;
    int32_t targetTrigger = 0;
    // Triggers asked for the pedestrians to change
    std::vector<int32_t> pedTriggers;
    uint8_t setPriority = 0;
    float priority = 0.35f;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

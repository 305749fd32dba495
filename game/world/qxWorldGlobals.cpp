// The game world's process-wide state.
#include "world/qxWorldGlobals.h"

qxWorldGlobals::qxWorldGlobals() = default;

void qxWorldGlobals::Reset()
{
    stepsPerSecond = kDefaultStepsPerSecond;
    simulationTime = 0.0f;
    loadStepCursor = 0;
    roadGraphA = {};
    roadGraphB = {};
    walkGraph = {};
    decoGraph = {};
    FillDamageTable();
    visDebugView = 0;
    camEditMode = 0;
    lightEditMode = 0;
    selectedLight = 0;
    flareEditMode = 0;
    showCollision = 0;
}

void qxWorldGlobals::FillDamageTable()
{
    for (auto& row : damage)
    {
        for (int32_t kind = 0; kind < kDamageKinds; ++kind)
            row[kind] = kind == 0 || kind == 3 ? 0.125f : 1.0f;
    }
}

float qxWorldGlobals::ScaleDamage(float amount, int32_t damageKind, int32_t targetKind) const
{
    if (damageKind < 0 || damageKind >= kDamageKinds || targetKind < 0 || targetKind >= kTargetKinds)
        return amount;
    return amount * damage[targetKind][damageKind];
}

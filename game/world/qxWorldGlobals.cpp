// The game world's process-wide state.
#include "world/qxWorldGlobals.h"

#include "world/qxHitSoundExtension.h"

// Puts the shared world state back to its starting values and scales damage. ScaleDamage reads the
// table that FillDamageTable writes, directly or through Reset; before that the multipliers are
// all zero.
qxWorldGlobals::qxWorldGlobals() = default;

// Defined here because destroying hitSounds needs the complete qxHitSoundExtension, which the
// header only declares.
qxWorldGlobals::~qxWorldGlobals() = default;

void qxWorldGlobals::Reset()
{
    stepsPerSecond = kDefaultStepsPerSecond;
    simulationTime = 0.0f;
    loadStepCursor = 0;
    roadGraphA = {};
    roadGraphB = {};
    walkGraph = {};
    decoGraph = {};
    roadNodeIds.clear();
    for (auto& sound : hitSounds)
        sound.reset();
    trafficLightGroups.clear();
    lights.clear();
    lightDecalBatch = nullptr;
    trafficRedBatch = nullptr;
    trafficGreenBatch = nullptr;
    pedTypes.Clear();
    FillDamageTable();
    visDebugView = 0;
    camEditMode = 0;
    lightEditMode = 0;
    selectedLight = 0;
    flareEditMode = 0;
    showCollision = 0;
    mapCameraReady = 0;
    mapZoom = 2.0f;
    mapExtent = 0.0f;
    mapPosition = {0.0f, 0.0f, 0.0f};
    mapOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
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
    // The table is indexed target first, the reverse of the parameter order. An amount of 40 of
    // kind 3 becomes 5; kind 5 is outside the table and stays 40.
    return amount * damage[targetKind][damageKind];
}

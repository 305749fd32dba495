// The game world's process-wide state in one place: what the loaded city and the fixed-step loop keep
// between frames and between games. The game world root owns one; a new root (or Reset) starts it afresh,
// so tests and later games never inherit it.
#pragma once

#include "world/qxNavigationGraph.h"

#include <cstdint>

struct qxWorldGlobals
{
    static constexpr float kDefaultStepsPerSecond = 75.0f;
    static constexpr int32_t kTargetKinds = 3;
    static constexpr int32_t kDamageKinds = 5;

    qxWorldGlobals();
    // Back to the state of a new game world: the default rate, no simulated time owed, empty graphs, the
    // standard damage table, debug state off.
    void Reset();
    // Every target kind takes 0.125 of damage kinds 0 and 3 and all of kinds 1, 2 and 4.
    void FillDamageTable();
    // amount x the table's entry; kinds outside the table leave the amount as it is.
    float ScaleDamage(float amount, int32_t damageKind, int32_t targetKind) const;

    // Fixed steps per second of the simulation ("SETSTEPSIZE").
    float stepsPerSecond = kDefaultStepsPerSecond;
    // Frame time not yet simulated, in seconds; below 0 when the last step overran and the next frame pays.
    float simulationTime = 0.0f;
    // Where the running loading step stopped; a step reads and moves it, the root clears it between steps.
    int32_t loadStepCursor = 0;

    qxRoadGraph roadGraphA;
    qxRoadGraph roadGraphB;
    qxWalkGraph walkGraph;
    qxDecoGraph decoGraph;

    // Damage multipliers by target kind and damage kind.
    float damage[kTargetKinds][kDamageKinds] = {};

    // Debug state of the developer keys and commands.
    uint8_t visDebugView = 0;
    uint8_t camEditMode = 0;
    uint8_t lightEditMode = 0;
    int32_t selectedLight = 0;
    uint8_t flareEditMode = 0;
    uint8_t showCollision = 0;
};

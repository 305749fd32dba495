// The game world's process-wide state in one place: what the loaded city and the fixed-step loop keep
// between frames and between games. The game world root owns one; a new root (or Reset) starts it afresh,
// so tests and later games never inherit it.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "world/qxNavigationGraph.h"
#include "world/qxPedTypeTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class qxHitSoundExtension;
class qxLightExtension;
class qxTLGroup;
struct qxDecalBatch;

struct qxWorldGlobals
{
    static constexpr float kDefaultStepsPerSecond = 75.0f;
    static constexpr int32_t kTargetKinds = 3;
    static constexpr int32_t kDamageKinds = 5;

    static constexpr int32_t kHitSounds = 8;

    qxWorldGlobals();
    ~qxWorldGlobals();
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
    // The fixed steps simulated so far; it only counts up (a reset leaves it), so that what is bounded per step
    // (a mission's firings) tells one step from the next by it.
    int64_t stepsRun = 0;

    qxRoadGraph roadGraphA;
    qxRoadGraph roadGraphB;
    qxWalkGraph walkGraph;
    qxDecoGraph decoGraph;
    // Road graph B's node ids by index; traffic lights look their node up here and take graph A's node.
    std::vector<int32_t> roadNodeIds;

    // What the world's loading makes for the whole city: the hit sounds by kind (wood, phone, light, park,
    // metal, traffic, leafs, cone), the traffic-light groups and the lamps (the world owns both), the
    // lamps' shared glow batch (the decal renderer's) and the pedestrian types.
    std::array<std::unique_ptr<qxHitSoundExtension>, kHitSounds> hitSounds;
    std::vector<qxTLGroup*> trafficLightGroups;
    std::vector<qxLightExtension*> lights;
    qxDecalBatch* lightDecalBatch = nullptr;
    // The traffic lights' red and green glow batches (the decal renderer's).
    qxDecalBatch* trafficRedBatch = nullptr;
    qxDecalBatch* trafficGreenBatch = nullptr;
    qxPedTypeTable pedTypes;

    // Damage multipliers by target kind and damage kind.
    float damage[kTargetKinds][kDamageKinds] = {};

    // Debug state of the developer keys and commands.
    uint8_t visDebugView = 0;
    uint8_t camEditMode = 0;
    uint8_t lightEditMode = 0;
    int32_t selectedLight = 0;
    uint8_t flareEditMode = 0;
    uint8_t showCollision = 0;
    // The developer map camera (view 15): its pose and zoom, set up on its first use.
    uint8_t mapCameraReady = 0;
    float mapZoom = 2.0f;
    float mapExtent = 0.0f;
    qxVector3 mapPosition{0.0f, 0.0f, 0.0f};
    qxQuaternion mapOrientation{0.0f, 0.0f, 0.0f, 1.0f};
};

// What the computer drivers (traffic, race, AI) share: how hard to press the throttle and the brake for the
// steering excess the car reports, the turn that faces a car along a road from one node to the next, and
// the weapon table by which the AI and race drivers fire at their target.
#pragma once

#include "base/qxMath.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <algorithm>
#include <cstdint>

struct qxPedals
{
    float throttle = 0.0f;
    float brake = 0.0f;
};

// Below the speed limit. A steering excess e (how much more the driver wanted to turn than the wheels can)
// eases off the throttle and, past 1/6, brakes, so the car slows for a sharp turn instead of missing it; at
// or below the slow speed it always drives, so a car can pull away from a standstill into the turn.
inline qxPedals CruisePedals(float speed, float slowSpeed, float excess, float throttleLevel)
{
    if (speed > slowSpeed)
        return {std::clamp(1.0f - 6.0f * excess, 0.0f, 1.0f) * throttleLevel,
                std::clamp(6.0f * excess - 1.0f, 0.0f, 1.0f)};
    return {throttleLevel, 0.0f};
}

// At the speed limit: no throttle, the brake only for a sharp turn.
inline qxPedals LimitPedals(float excess)
{
    return {0.0f, std::clamp(6.0f * excess - 1.0f, 0.0f, 1.0f)};
}

// The car's orientation facing from `from` to `to` with world up (no roll); identity when the two meet.
qxQuaternion FacingAlong(const qxVector3& from, const qxVector3& to);

class qxRoadGraph;
class qxRoadNode;

// A driver holding (units 1) or leaving (units -1) a road node: the node's own count and that of its pair
// in road graph B (by the node's paired index), so that spawns and respawns on either graph avoid the place.
void OccupyRoadNode(qxRoadNode& node, qxRoadGraph* roadB, int32_t units);

class qxCar;
struct qxTargetMessage;

// The weapon table, once the target is known (an answer with a geometry): the delay runs down by dt and,
// once below 0, the car's current weapon is used when the situation suits its kind (rockets and missiles
// ahead and under way, the air strike always, the chain gun while ahead, mines behind); a use sets the delay
// to the kind's pause, a failed condition leaves it, so the decision comes again next step. The flame
// thrower is never started. Nothing for a car without a weapon.
void RunWeaponTable(qxCar& car, const qxTargetMessage& target, float dt, float& weaponDelay);
// A computer's mine fuse, in seconds: the time the target needs to reach it, within 1 .. 10; a target at
// rest (or with a broken speed) gets the longest.
float MineCharge(float distance, float targetSpeed);
// Without a target: a running chain gun or flame thrower stops.
void StopContinuousWeapon(qxCar& car);

// The shared computer-driver helpers: facing, occupancy and the weapon table.
#include "characters/qxComputerDriving.h"

#include "effects/qxTargetMessage.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRocket.h"
#include "world/qxNavigationGraph.h"

#include <algorithm>
#include <cmath>

qxQuaternion FacingAlong(const qxVector3& from, const qxVector3& to)
{
    qxVector3 back = from - to;
    if (back.LengthSq() < 1e-8f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    back.Normalize();
    qxCarFrame frame;
    frame.z = back;
    // A road that runs straight up or down has no heading: keep the car level, facing -z.
    const qxCarFrame level = frame.Levelled();
    if (level.z.Dot(back) < 0.999f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    return level.ToQuaternion();
}

void OccupyRoadNode(qxRoadNode& node, qxRoadGraph* roadB, int32_t units)
{
    node.occupancy += units;
    if (roadB == nullptr || !roadB->IsIndex(node.pairedIndex))
        return;
    qxRoadNode& pair = (*roadB)[node.pairedIndex];
    // A caller that handed graph B as graph A would otherwise count the car twice on one node.
    if (&pair != &node)
        pair.occupancy += units;
}

namespace
{
// Pauses after a use, in seconds.
constexpr float kRocketPause = 5.0f;
constexpr float kAirStrikePause = 10.0f;
constexpr float kMissilePause = 10.0f;
constexpr float kMinePause = 5.0f;
// Facing: the cosine between the car's nose and the target.
constexpr float kRocketAhead = 0.8f;
constexpr float kMissileAhead = 0.7f;
constexpr float kGunAhead = 0.7f;
constexpr float kMineBehind = -0.7f;
// A launch needs the car under way and the target beyond the blast of its own projectile.
constexpr float kLaunchSpeed = 100.0f;
constexpr float kLaunchDistance = 150.0f;
constexpr float kMineSpeed = 100.0f;
constexpr float kMineDistance = 50.0f;
// The computer's chain gun sprays wider than a player's and its bullets are slow tracers.
constexpr float kGunSpread = 4.0f;
constexpr float kGunSlowBullets = 0.15f;
constexpr float kMinMineCharge = 1.0f;
constexpr float kMaxMineCharge = 10.0f;
} // namespace

float MineCharge(float distance, float targetSpeed)
{
    // Not a division by zero (or by a broken speed): such a target takes its time.
    if (!(targetSpeed > 0.0f) || !std::isfinite(targetSpeed))
        return kMaxMineCharge;
    return std::clamp(distance / targetSpeed, kMinMineCharge, kMaxMineCharge);
}

void RunWeaponTable(qxCar& car, const qxTargetMessage& target, float dt, float& weaponDelay)
{
    qxCarWeapon* const weapon = car.GetWeapon();
    if (weapon == nullptr)
        return;
    weaponDelay -= dt;
    if (weaponDelay >= 0.0f)
        return;
    const qxVector3 p = car.GetPosition();
    qxVector3 toward = target.position - p;
    const float distance = toward.Length();
    if (distance > 0.0f)
        toward = toward * (1.0f / distance);
    const float ahead = toward.Dot(qxCarFrame::FromQuaternion(car.GetOrientation()).Forward());
    const float speed = car.GetVelocity().Length();
    if (auto* const rocket = dynamic_cast<qxCarRocket*>(weapon))
    {
        if (ahead > kRocketAhead && speed > kLaunchSpeed && distance > kLaunchDistance)
        {
            rocket->Fire();
            weaponDelay = kRocketPause;
        }
    }
    else if (auto* const strike = dynamic_cast<qxCarAirStrike*>(weapon))
    {
        strike->Fire();
        weaponDelay = kAirStrikePause;
    }
    else if (auto* const missile = dynamic_cast<qxCarMissile*>(weapon))
    {
        if (ahead > kMissileAhead && speed > kLaunchSpeed && distance > kLaunchDistance)
        {
            missile->Fire();
            weaponDelay = kMissilePause;
        }
    }
    else if (auto* const gun = dynamic_cast<qxCarMiniGun*>(weapon))
    {
        if (ahead > kGunAhead)
        {
            gun->spread = kGunSpread;
            gun->slowBullets = kGunSlowBullets;
            gun->StartFire();
        }
        else
        {
            gun->StopFire();
        }
    }
    else if (auto* const mine = dynamic_cast<qxCarMine*>(weapon))
    {
        if (ahead < kMineBehind && speed > kMineSpeed && distance > kMineDistance)
        {
            mine->Drop(MineCharge(distance, target.velocity.Length()));
            weaponDelay = kMinePause;
        }
    }
}

void StopContinuousWeapon(qxCar& car)
{
    qxCarWeapon* const weapon = car.GetWeapon();
    if (auto* const gun = dynamic_cast<qxCarMiniGun*>(weapon))
        gun->StopFire();
    else if (auto* const flamer = dynamic_cast<qxCarFlamer*>(weapon))
        flamer->StopFire();
}

// qxAIDriver: target selection over the script sources, straight-line steering, the speed and stuck rules,
// marker stops, aiming and the weapon table.
#include "characters/qxAIDriver.h"

#include "characters/qxComputerDriving.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxTargetMessage.h"
#include "effects/qxViewRay.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarFrame.h"

namespace
{
// The best distance before any candidate, squared units.
constexpr float kFarAway = 1e18f;

qxVector3 UnitOr(const qxVector3& v, const qxVector3& fallback)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : fallback;
}
} // namespace

qxAIDriver::qxAIDriver(const qxDriverServices& services) : m_services(services)
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);

    // A game reset or this driver's scene exit ends the player.
    MakeOwnPlayer(*services.scene);
}

qxAIDriver* qxAIDriver::Register(std::unique_ptr<qxAIDriver> driver, int32_t handle)
{
    qxEntityManager& scene = *driver->m_services.scene;
    auto* const added = static_cast<qxAIDriver*>(qxDriver::Register(scene, std::move(driver), handle));
    if (added != nullptr)
        added->stuckTime = added->reverseTime = added->weaponDelay = 0.0f;
    return added;
}

void qxAIDriver::OnSceneAdd()
{
}

void qxAIDriver::OnSceneDel()
{
    // The player takes its car and character along, unless the car was detached first.
    if (qxPlayer* const player = GetPlayer())
        m_services.scene->DestroyByHandle(player->GetHandle());
}

void qxAIDriver::OnRender()
{
}

void qxAIDriver::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    if (enabled == 0)
        return;
    qxCar* const car = GetCar();
    if (car == nullptr)
        return;
    Drive(*car, update.seconds);
}

bool qxAIDriver::CanSee(const qxVector3& p, const qxTargetMessage& candidate)
{
    qxViewRay* const ray = m_services.game->GetViewRay();
    if (ray == nullptr)
        return true;
    const qxVector3 eye = p + qxVector3{0.0f, kEyeHeight, 0.0f};
    const qxVector3 line = candidate.position - eye;
    const float distance = line.Length();
    // A target at the eye itself cannot be hidden.
    if (!(distance > 0.0f))
        return true;
    ray->Set(eye, line * (1.0f / distance));
    ray->target = candidate.geometry;
    const bool seen = ray->TestLineOfSight(true, kSightReach * distance);
    ray->target = nullptr;
    return seen;
}

int32_t qxAIDriver::SelectTarget(const qxVector3& p)
{
    qxEntityManager& manager = *m_services.scene;
    int32_t best = 0;
    float bestPriority = 0.0f;
    float bestDistanceSq = kFarAway;
    // Copied: a source's answer may reach scripts that change this driver's list.
    const std::vector<int32_t> asked = sources;
    for (const int32_t source : asked)
    {
        qxGetTriggerTarget reported;
        if (manager.SendGetTriggerTarget(source, &reported, 0) == 0)
            reported.handles = {source};
        for (const int32_t candidate : reported.handles)
        {
            qxTargetMessage answer;
            if (SendTargetMessage(&manager, candidate, answer, 0) == 0 || answer.priority == 0.0f)
                continue;
            const float distanceSq = (p - answer.position).LengthSq();
            const bool better =
                answer.priority > bestPriority || (answer.priority == bestPriority && distanceSq < bestDistanceSq);
            if (!better)
                continue;
            if (answer.geometry != nullptr && !CanSee(p, answer))
                continue;
            best = candidate;
            bestPriority = answer.priority;
            bestDistanceSq = distanceSq;
        }
    }
    return best;
}

void qxAIDriver::Drive(qxCar& car, float dt)
{
    const qxVector3 p = car.GetPosition();
    qxEntityManager& manager = *m_services.scene;
    currentTarget = SelectTarget(p);
    if (currentTarget != 0)
    {
        qxTargetMessage answer;
        SendTargetMessage(&manager, currentTarget, answer, 0);
        lastTargetPosition = answer.position;
        // A marker has nothing to lose: the car only comes near it, and waits there.
        if (answer.maxHealth == 0.0f && (p - answer.position).LengthSq() < kMarkerStop * kMarkerStop)
        {
            car.SetThrottle(0.0f);
            car.SetSteering(0.0f);
            car.SetBrake(1.0f);
            return;
        }
    }
    // The car's steering takes the direction to head for.
    const qxVector3 ahead = qxCarFrame::FromQuaternion(car.GetOrientation()).Forward();
    const float excess = car.SteerToward(UnitOr(lastTargetPosition - p, ahead));
    RunSpeed(car, dt, excess);
    RunWeapons(car, dt);
}

void qxAIDriver::RunSpeed(qxCar& car, float dt, float excess)
{
    const float speed = car.GetVelocity().Length();
    if (reverseTime > 0.0f)
    {
        car.SetThrottle(throttleLevel);
        car.SetBrake(0.0f);
        car.SetGear(-1);
        reverseTime -= dt;
        return;
    }
    const qxPedals pedals =
        speed < maxSpeed ? CruisePedals(speed, kSlowSpeed, excess, throttleLevel) : LimitPedals(excess);
    car.SetThrottle(pedals.throttle);
    car.SetBrake(pedals.brake);
    if (speed < maxSpeed)
    {
        // The stuck time is not cleared by backing out: a car still held after it backs out again at once.
        if (speed < kStuckSpeed)
        {
            stuckTime += dt;
            if (stuckTime > kStuckTime)
                reverseTime = kReverseTime;
        }
        else
        {
            stuckTime = 0.0f;
        }
    }
    car.SetGear(car.ChooseGear(0.0f));
}

void qxAIDriver::RunWeapons(qxCar& car, float dt)
{
    const qxVector3 p = car.GetPosition();
    qxEntityManager& manager = *m_services.scene;
    qxTargetMessage answer;
    if (currentTarget != 0 && car.GetHealth() != 0.0f && SendTargetMessage(&manager, currentTarget, answer, 0) != 0 &&
        answer.geometry != nullptr)
    {
        forcedTarget = target = currentTarget;
        aimPosition = p;
        aimDirection = UnitOr(answer.position - p, qxCarFrame::FromQuaternion(car.GetOrientation()).Forward());
        if (weaponsAllowed != 0)
            RunWeaponTable(car, answer, dt, weaponDelay);
        return;
    }
    aimPosition = p;
    target = 0;
    aimDirection = qxCarFrame::FromQuaternion(car.GetOrientation()).Forward();
    // Missiles and air strikes prefer the forced target, which outlives the lost target; once its entity is
    // gone it must not steer a weapon.
    if (forcedTarget != 0 && manager.FindObjectByHandle(forcedTarget) == nullptr)
        forcedTarget = 0;
    if (weaponsAllowed != 0)
        StopContinuousWeapon(car);
}

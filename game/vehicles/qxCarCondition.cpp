// qxCarCondition: the wreck's clocks and the impacts a car gathers for its crash sound and its steering wheel.
#include "vehicles/qxCarCondition.h"

#include "base/qxMath.h"

#include <cmath>

namespace
{
constexpr float kGatherSeconds = 0.05f; // hits this close together make one crash sound
constexpr float kAcrossKick = 0.1f;
constexpr float kUpAndAlongKick = 0.2f;
constexpr float kMostKick = 10.0f;
constexpr float kKickFade = 5.0f;
} // namespace

bool qxCarCondition::Wreck()
{
    m_health = 0.0f;
    // A repeated call still forces the health to 0 but leaves the running clock alone, so a
    // respawn timed by it is not put off.
    if (m_wrecked != 0)
        return false;
    m_wrecked = 1;
    m_wreckTime = 0.0f;
    return true;
}

void qxCarCondition::Run(float dt)
{
    // Health below 0 matches neither branch: the clock stands still and m_wrecked keeps its value.
    if (m_health == 0.0f)
        m_wreckTime += dt;
    else if (m_health > 0.0f)
        m_wrecked = 0;
}

void qxCarCondition::GatherImpact(float amount)
{
    // The first hit opens the window and later hits do not extend it: 10, then 5 after 0.03 s,
    // gather to 15.
    if (m_crashSoundTimer <= 0.0f)
    {
        m_crashSoundTimer = kGatherSeconds;
        m_impactStrength = 0.0f;
    }
    m_impactStrength += amount;
}

void qxCarCondition::KickSteering(float acrossShare, float upShare, float alongShare, float amount)
{
    m_impactJolt += acrossShare * amount * kAcrossKick;
    // The sign is taken after the sideways part, so the other two shares strengthen that kick
    // whatever their own signs. Across 0.5, up -1 and amount 10 give 0.5, then 2.5.
    const float s = m_impactJolt > 0.0f ? 1.0f : (m_impactJolt < 0.0f ? -1.0f : 0.0f);
    m_impactJolt +=
        std::fabs(upShare) * s * amount * kUpAndAlongKick + std::fabs(alongShare) * s * amount * kUpAndAlongKick;
    m_impactJolt = Clamp(m_impactJolt, -kMostKick, kMostKick);
}

float qxCarCondition::TakeGatheredImpact(float dt)
{
    m_crashSoundTimer -= dt;
    m_impactJolt = Lerp(m_impactJolt, 0.0f, kKickFade * dt);
    if (m_crashSoundTimer > 0.0f || m_impactStrength == 0.0f)
        return 0.0f;
    const float strength = m_impactStrength;
    m_impactStrength = 0.0f;
    return strength;
}

void qxCarCondition::ForgetImpacts()
{
    m_impactStrength = 0.0f;
    m_crashSoundTimer = 0.0f;
    m_hitByKind4 = 0;
}

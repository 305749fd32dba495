// The boost gauge's drain and recovery.
#include "vehicles/qxCarBoost.h"

#include "base/qxMath.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarHost.h"

#include <algorithm>

void qxCarBoost::Add(float amount)
{
    gauge = std::min(gauge + amount, 1.0f);
}

void qxCarBoost::SetActive(bool on)
{
    active = on && gauge > 0.0f ? 1 : 0;
}

void qxCarBoost::Update(float dt)
{
    // The local player sees the boost: the screen blurs (lower amounts blur more) and clears again after.
    qxCarHost& host = *m_car.GetServices().host;
    const bool local = m_car.IsLocalCar();
    if (active != 0)
    {
        if (local)
            host.SetMotionBlur(Lerp(host.GetMotionBlurAmount(), kBoostBlur, 2.0f * dt));
        fader = 1.0f;
        factor = Lerp(factor, kSpentFactor, 0.5f * dt);
        gauge = std::max(gauge - dt * factor * 0.1f, 0.0f);
        // A boost left running on an empty gauge would be free for ever.
        if (m_car.GetHealth() == 0.0f || gauge <= 0.0f)
            active = 0;
    }
    else
    {
        if (local)
            host.SetMotionBlur(Lerp(host.GetMotionBlurAmount(), kNoBlur, 3.0f * dt));
        fader = 0.0f;
        factor = Lerp(factor, kFullFactor, 0.5f * dt);
    }
}

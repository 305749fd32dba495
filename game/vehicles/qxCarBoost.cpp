// The boost gauge's drain and recovery.
#include "vehicles/qxCarBoost.h"

#include "base/qxMath.h"
#include "vehicles/qxCar.h"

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
    if (active != 0)
    {
        fader = 1.0f;
        factor = Lerp(factor, kSpentFactor, 0.5f * dt);
        gauge = std::max(gauge - dt * factor * 0.1f, 0.0f);
        // A boost left running on an empty gauge would be free for ever.
        if (m_car.health == 0.0f || gauge <= 0.0f)
            active = 0;
    }
    else
    {
        fader = 0.0f;
        factor = Lerp(factor, kFullFactor, 0.5f * dt);
    }
}

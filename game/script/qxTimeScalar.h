// qxTimeScalar: ramps the game's time scale to a value and back (slow or fast motion).
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxTimeScalar : public qxTrigger
{
    QX_DECLARE_CLASS(qxTimeScalar)

  public:
    explicit qxTimeScalar(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // FadeIn + wait + fadeOut: the ramp runs while elapsed is below it.
    float GetTotal() const { return fadeIn + wait + fadeOut; }

    // Not saved: seconds of real time since the start; idle after loading.
    float elapsed = 11.0f;
    // The time scale at the top of the ramp.
    float scale = 1.0f;
    // Seconds.
    float fadeIn = 0.5f;
    float wait = 10.0f;
    float fadeOut = 0.5f;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

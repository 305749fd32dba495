// qxTimeScalar: ramps the game's time scale to a value and back (slow or fast motion). The ramp is timed in
// real seconds, so slow motion does not stretch it. A scale of 0 or below would stop the game: it is refused
// with one log line, and the ramp then keeps its timing (its targets still fire) at normal speed.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

struct qxStepPayload;

class qxTimeScalar : public qxTrigger
{
    QX_DECLARE_CLASS(qxTimeScalar)
    QX_DECLARE_MESSAGE_MAP(qxTimeScalar, qxTrigger)

  public:
    explicit qxTimeScalar(qxScriptServices* services = nullptr);
    // A ramp still running gives the game its normal speed back.
    ~qxTimeScalar() override;

    // FadeIn + wait + fadeOut: the ramp runs while elapsed is below it.
    float GetTotal() const { return fadeIn + wait + fadeOut; }
    bool IsRunning() const { return elapsed < GetTotal(); }
    // The ramp factor at a time: rising over fadeIn, 1 for wait, falling over fadeOut, 0 after; within 0..1.
    float Ramp(float time) const;

    // While enabled: the ramp starts from the beginning (nothing is mirrored or fired).
    virtual void Trigger();
    // One game-time step: advances the ramp by the real time it stood for, fires the targets as the hold ends
    // and sets the game's time scale.
    virtual void Update(float seconds);
    // While the ramp runs: the fade-out starts, from the time scale the game has now.
    virtual void Reset();
    void OnDestroy() override;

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

  private:
    void OnTrigger();
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&);
    void OnReset();
    // The game back at normal speed, when this ramp had changed it.
    void RestoreScale();
    bool ScaleAccepted() const;

    // The scale the fade-out starts from: scale, or the game's scale at a reset.
    float m_fadeFrom = 1.0f;
    uint8_t m_scaling = 0;
    uint8_t m_refusalLogged = 0;
};

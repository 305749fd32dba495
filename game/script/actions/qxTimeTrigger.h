// qxTimeTrigger: the mission's stopwatch. Triggered, it counts a fixed duration down in simulation time and
// then fires; a reset stops it. HUD displays ask it for the time elapsed, the time remaining or both as text.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

struct qxStepPayload;
struct qxTriggerText;

class qxTimeTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxTimeTrigger)
    QX_DECLARE_MESSAGE_MAP(qxTimeTrigger, qxTrigger)

  public:
    explicit qxTimeTrigger(qxScriptServices* services = nullptr);

    // While enabled: mirrors the trigger and (re)starts the countdown from the full duration.
    virtual void Trigger(int32_t sender);
    // One simulation step of seconds. A running countdown runs on when the trigger is disabled meanwhile.
    virtual void Update(float seconds);
    // Stops the countdown without firing.
    virtual void Reset() { remaining = 0.0f; }
    // Mode 0 elapsed, 1 remaining, 2 "elapsed/duration"; seconds with one decimal up to a minute, else m:ss.
    virtual void Text(qxTriggerText& text) const;

    // The clock text of seconds: "m:ss"; below 0 counts as 0.
    static qxString ClockText(float seconds);

    // Not saved: seconds left, above 0 while running.
    float remaining = 0.0f;
    // Seconds
    float duration = 0.0f;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&);
    void OnReset();
    void OnText(qxTriggerText& text, const qxMessageContext&);
};

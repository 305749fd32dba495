// qxTimeTrigger: the countdown in simulation steps and its HUD texts.
#include "script/actions/qxTimeTrigger.h"

#include "base/qxFormat.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"

#include <algorithm>

namespace
{
// Longer countdowns show as minutes and seconds.
constexpr float kOneDecimalLimit = 60.0f;
// A countdown of 0 (or less) still has to run one step before it fires.
constexpr float kShortestCountdown = 1e-9f;
} // namespace

qxTimeTrigger::qxTimeTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnText);
}

void qxTimeTrigger::Transfer(qxDumpFields& fields)
{
    fields.Float(duration);
    qxTrigger::Transfer(fields);
}

void qxTimeTrigger::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    remaining = std::max(duration, kShortestCountdown);
}

void qxTimeTrigger::Update(float seconds)
{
    if (!(remaining > 0.0f))
        return;
    remaining -= seconds;
    if (remaining <= 0.0f)
    {
        remaining = 0.0f;
        Fire();
    }
}

qxString qxTimeTrigger::ClockText(float seconds)
{
    // A mission's duration is any float: what is not a time of at most 9999 hours shows as its nearest bound.
    constexpr float kLongest = 9999.0f * 3600.0f;
    const float t = seconds > 0.0f ? std::min(seconds, kLongest) : 0.0f;
    const auto minutes = static_cast<int32_t>(t * 0.016666668f);
    const auto rest = static_cast<int32_t>(t - static_cast<float>(minutes) * 60.0f);
    return FormatString(rest < 10 ? "%d:0%d" : "%d:%d", minutes, rest);
}

void qxTimeTrigger::Text(qxTriggerText& text) const
{
    const float elapsed = duration - remaining;
    const bool decimal = duration <= kOneDecimalLimit;
    switch (text.mode)
    {
    case 0:
        text.text = decimal ? FormatString("%.1f", elapsed) : ClockText(elapsed);
        break;
    case 1:
        text.text = decimal ? FormatString("%.1f", remaining) : ClockText(remaining);
        break;
    case 2:
        text.text = decimal ? FormatString("%.1f/%.1f", elapsed, duration)
                            : FormatString("%s/%s", ClockText(elapsed), ClockText(duration));
        break;
    default:
        break;
    }
}

void qxTimeTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxTimeTrigger::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Update(step.seconds);
}

void qxTimeTrigger::OnReset()
{
    Reset();
}

void qxTimeTrigger::OnText(qxTriggerText& text, const qxMessageContext&)
{
    Text(text);
}

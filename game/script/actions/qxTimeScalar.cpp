// qxTimeScalar: its saved fields, in file order, ahead of the qxTrigger part; the ramp of the game's time scale.
#include "script/actions/qxTimeScalar.h"

#include "base/qxLog.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "script/actions/qxFadeTimeline.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"

#include <cmath>

void qxTimeScalar::Transfer(qxDumpFields& fields)
{
    fields.Float(scale);
    fields.Float(fadeIn);
    fields.Float(wait);
    fields.Float(fadeOut);
    if (fields.IsReading())
        elapsed = GetTotal();
    qxTrigger::Transfer(fields);
}

qxTimeScalar::qxTimeScalar(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
}

qxTimeScalar::~qxTimeScalar()
{
    RestoreScale();
}

float qxTimeScalar::Ramp(float time) const
{
    return FadeFactor(time, fadeIn, wait, fadeOut).value_or(0.0f);
}

bool qxTimeScalar::ScaleAccepted() const
{
    return scale > 0.0f && std::isfinite(scale);
}

void qxTimeScalar::RestoreScale()
{
    if (m_scaling == 0)
        return;
    m_scaling = 0;
    if (const qxScriptStage* const stage = GetScriptStage(GetServices()))
        stage->session->SetTimeScale(1.0f);
}

void qxTimeScalar::Trigger()
{
    if (!IsEnabled())
        return;
    elapsed = 0.0f;
    m_fadeFrom = scale;
    if (!ScaleAccepted() && m_refusalLogged == 0)
    {
        m_refusalLogged = 1;
        LogPrint("qxTimeScalar: a time scale of %f would stop the game; the ramp keeps normal speed", scale);
    }
    LogInfo("qxTimeScalar: to %.2f, fade in %.2f, wait %.2f, fade out %.2f", scale, fadeIn, wait, fadeOut);
}

void qxTimeScalar::Update(float seconds)
{
    if (!IsRunning())
        return;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    // The game's steps are real time scaled; the ramp runs in real time.
    const float current = stage != nullptr ? stage->session->GetTimeScale() : 1.0f;
    const float real = current > 0.0f ? seconds / current : seconds;
    const float hold = fadeIn + wait;
    if (elapsed < hold)
    {
        elapsed += real;
        if (elapsed >= hold)
            Fire();
    }
    else
    {
        elapsed += real;
    }
    if (stage == nullptr || !ScaleAccepted())
        return;
    const float top = elapsed < hold ? scale : m_fadeFrom;
    const float k = Ramp(elapsed);
    stage->session->SetTimeScale(1.0f + (top - 1.0f) * k);
    // Back at 1 once the ramp is over; nothing to undo after that.
    m_scaling = IsRunning() ? 1 : 0;
}

void qxTimeScalar::Reset()
{
    const float hold = fadeIn + wait;
    if (!IsRunning() || elapsed >= hold)
        return;
    // The fade-out starts from the speed the game has now, so the game never jumps to normal speed for a step
    // and back into slow motion.
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    m_fadeFrom = stage != nullptr && m_scaling != 0 ? stage->session->GetTimeScale() : 1.0f;
    elapsed = hold;
}

void qxTimeScalar::OnDestroy()
{
    RestoreScale();
    qxTrigger::OnDestroy();
}

void qxTimeScalar::OnTrigger()
{
    Trigger();
}

void qxTimeScalar::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Update(step.seconds);
}

void qxTimeScalar::OnReset()
{
    Reset();
}

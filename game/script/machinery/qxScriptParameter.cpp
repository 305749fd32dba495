// qxScriptParameter: its saved fields, in file order, ahead of the qxTrigger part; applying the parameters.
#include "script/machinery/qxScriptParameter.h"

#include "core/qxEntityManager.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptParameterImplBase.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"

void qxScriptParameter::Transfer(qxDumpFields& fields)
{
    fields.String(parameterName);
    qxTrigger::Transfer(fields);
}

qxScriptParameter::qxScriptParameter(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxScriptParameter::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    if (const qxScriptStage* const stage = GetScriptStage(GetServices()))
        ApplyFrom(stage->session->GetPlayerRecords());
}

void qxScriptParameter::ApplyFrom(std::vector<int32_t>& records)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < records.size();)
    {
        if (records[i] == 0 || manager->FindObjectByHandle(records[i]) == nullptr)
        {
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Handles are reused after the front end resets the counter: a stale entry may name any class.
        auto* const parameter = manager->Find<qxScriptParameterImplBase>(records[i]);
        if (parameter != nullptr && parameter->name == parameterName)
            parameter->Apply(targets);
        ++i;
    }
}

void qxScriptParameter::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

// qxPlayerCarTrigger: its saved form, which has no qxTrigger part; passing the volume reports on.
#include "script/actions/qxPlayerCarTrigger.h"

#include "core/qxEntityManager.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"

// Sorts volume reports by kind: each of the three handlers hands the report it received, under the
// same message id, to its own target list through ForwardInChain. The report is passed by address
// and not copied, so the receivers work on the sender's payload.
qxPlayerCarTrigger::qxPlayerCarTrigger(qxScriptServices* services) : qxScriptObject(services)
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
    QX_REGISTER_MESSAGE(qxVolumeReport::kEnterId, OnEnter);
    QX_REGISTER_MESSAGE(qxVolumeReport::kNearId, OnNear);
    QX_REGISTER_MESSAGE(qxVolumeReport::kLeaveId, OnLeave);
}

// The lists carry no label here, so this order is the format: swapping two calls would load one
// list's links into another.
void qxPlayerCarTrigger::Transfer(qxDumpFields& fields)
{
    TransferNodeRect(fields, nodeRect);
    fields.RefList(enterTargets);
    fields.RefList(leaveTargets);
    fields.RefList(nearTargets);
    fields.RefList(targets);
}

void qxPlayerCarTrigger::OnEnter(qxVolumeReport& report, const qxMessageContext&)
{
    ForwardInChain(enterTargets, qxVolumeReport::kEnterId, &report, static_cast<int32_t>(sizeof report));
}

void qxPlayerCarTrigger::OnNear(qxVolumeReport& report, const qxMessageContext&)
{
    ForwardInChain(nearTargets, qxVolumeReport::kNearId, &report, static_cast<int32_t>(sizeof report));
}

void qxPlayerCarTrigger::OnLeave(qxVolumeReport& report, const qxMessageContext&)
{
    ForwardInChain(leaveTargets, qxVolumeReport::kLeaveId, &report, static_cast<int32_t>(sizeof report));
}

// qxKeyTrigger: its saved fields, in file order, ahead of the qxTrigger part; arming and the key test.
#include "script/actions/qxKeyTrigger.h"

#include "core/qxEngine.h"
#include "core/qxInputDevice.h"
#include "core/qxMessageIds.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"

void qxKeyTrigger::Transfer(qxDumpFields& fields)
{
    fields.Int(keyMode);
    // The count is checked against what remains of the file before the list takes room.
    fields.IntList(keyCodes);
    qxTrigger::Transfer(fields);
}

qxKeyTrigger::qxKeyTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxUserInput, OnUserInput);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}

void qxKeyTrigger::Trigger()
{
    if (IsEnabled())
        armed = 1;
}

void qxKeyTrigger::Input(qxInputDevice& input)
{
    if (armed == 0)
        return;
    for (const int32_t code : keyCodes)
    {
        bool match = false;
        switch (keyMode)
        {
        case 0:
            match = input.WasPressed(code);
            break;
        case 1:
            match = input.WasReleased(code);
            break;
        case 2:
            match = input.IsDown(code);
            break;
        default:
            return;
        }
        if (match)
        {
            // Firing defers deletes, so this object is still here to disarm.
            Fire();
            armed = 0;
            return;
        }
    }
}

void qxKeyTrigger::OnUserInput()
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    if (qxInputDevice* const input = stage->engine->GetInputDevice())
        Input(*input);
}

void qxKeyTrigger::OnReset()
{
    Reset();
}

void qxKeyTrigger::OnTrigger()
{
    Trigger();
}

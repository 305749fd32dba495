// qxEndGame: its saved fields, in file order, ahead of the qxTrigger part; the ending.
#include "script/actions/qxEndGame.h"

#include "core/qxEngine.h"
#include "net/qxNetServer.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"

// A trigger message runs End, which mirrors it, stops the server, turns the front end to the
// credits and then fires the targets.
void qxEndGame::Transfer(qxDumpFields& fields)
{
    fields.Byte(silent);
    fields.Byte(success);
    qxTrigger::Transfer(fields);
}

qxEndGame::qxEndGame(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxEndGame::End(int32_t sender)
{
    Mirror(sender);
    // Mirror has already run at this point, ahead of StopServer. Without a stage the ending is
    // skipped, but the targets still fire.
    if (const qxScriptStage* const stage = GetScriptStage(GetServices()))
    {
        stage->session->StopServer();
        stage->frontEnd->ShowCredits();
        stage->frontEnd->ShowMainMenuContinue(false);
    }
    FireFrom(sender);
}

void qxEndGame::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    End(TriggerSender(message));
}

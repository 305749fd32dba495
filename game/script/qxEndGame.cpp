// qxEndGame: its saved fields, in file order, ahead of the qxTrigger part; the ending.
#include "script/qxEndGame.h"

#include "core/qxEngine.h"
#include "net/qxNetServer.h"
#include "script/qxDumpFields.h"
#include "script/qxScriptMessages.h"
#include "script/qxScriptServices.h"
#include "session/qxGameFrontEnd.h"
#include "session/qxGameWorld.h"

// Saves two bytes ahead of the base part, and on a trigger shuts down the running session before
// firing the targets. The call order in Transfer is the file layout, so moving a line would
// misread existing scripts.
void qxEndGame::Transfer(qxDumpFields& fields)
{
    fields.Byte(silent);
    fields.Byte(success);
    qxTrigger::Transfer(fields);
}

qxEndGame::qxEndGame(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}

void qxEndGame::End(int32_t sender)
{
    Mirror(sender);
    if (qxGameWorld* const world = GetScriptWorld(GetServices()))
    {
        if (qxNetServer* const server = world->GetServer())
            server->Stop();
        qxGameFrontEnd& frontEnd = world->GetFrontEnd();
        // The credits page is optional; the main menu is asked for either way.
        if (qxMLP* const credits = frontEnd.GetCreditsPage())
            world->GetEngine().PushMLP(credits, true);
        frontEnd.ShowMainMenuContinue(false);
    }
    // Outside the world check, so the targets fire even without a world.
    FireFrom(sender);
}

void qxEndGame::OnTrigger(void* payload, int32_t size, int32_t)
{
    End(TriggerSender(payload, size));
}

// qxRushEndGame: its saved fields, in file order, ahead of the qxTrigger part; the rewards, the game over and the
// normal end.
#include "script/rush/qxRushEndGame.h"

#include "base/qxLog.h"
#include "core/qxEntityManager.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptLoader.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/rush/qxCareerBook.h"
#include "script/rush/qxRushMessages.h"

void qxRushEndGame::Transfer(qxDumpFields& fields)
{
    fields.Int(respect);
    fields.Int(money);
    fields.Int(contacts);
    fields.StringList(earnCars);
    fields.StringList(loseCars);
    qxTrigger::Transfer(fields);
}

qxRushEndGame::qxRushEndGame(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnDeadSequenceMessage);
    QX_ON_MESSAGE(OnTrigger);
}

qxMissionReward qxRushEndGame::MakeReward() const
{
    qxMissionReward reward;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage != nullptr && stage->session->HasGame())
    {
        reward.mission = stage->session->GetScriptPath();
        reward.playOnce = stage->session->GetMissionFlag() != 0;
    }
    reward.respect = respect;
    reward.money = money;
    reward.contacts = contacts;
    for (const qxString& number : earnCars)
        reward.earnCars.push_back(number.ToInt());
    for (const qxString& number : loseCars)
        reward.loseCars.push_back(number.ToInt());
    return reward;
}

void qxRushEndGame::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    qxScriptServices* const services = GetServices();
    qxCareerBook* const career = services != nullptr ? services->career : nullptr;
    qxScriptNetwork* const network = GetNetwork();
    const bool host = network != nullptr && network->HasServerRouter();
    const bool client = network != nullptr && network->HasClientRouter() && !host;
    const qxMissionReward reward = MakeReward();
    bool booked = false;
    bool broke = false;
    if (career != nullptr)
    {
        booked = career->BookRewards(reward, client);
        broke = career->GetMoney() <= 0;
        // What a played end paid, for whoever reads the log after a run.
        if (booked)
            LogInfo("qxRushEndGame: the end paid $%d and %d respect; the player has $%d", reward.money, reward.respect,
                    career->GetMoney());
        else
            LogInfo("qxRushEndGame: the end paid nothing (a play-once mission already won)");
    }
    // Sender 0 is the host's game over reaching a peer (or the peer's own dead-sequence call); script roots start
    // their chains with their own handle, so a relayed chain never arrives here with 0.
    if (sender == 0 || (sender != 1 && broke))
    {
        RunGameOver();
        return;
    }
    Mirror(1);
    if (career != nullptr)
    {
        career->RecordEnd(reward, booked);
        career->ReturnToFrontEnd(host || client);
    }
    if (const qxScriptStage* const stage = GetScriptStage(GetServices()))
        stage->frontEnd->ShowMainMenuContinue(false);
    Fire();
}

void qxRushEndGame::RunGameOver()
{
    qxEntityManager* const manager = GetManager();
    qxScriptNetwork* const network = GetNetwork();
    if (network != nullptr && network->HasServerRouter() && manager != nullptr)
    {
        const qxDeadSequence dead(manager->GetNextHandle(), 0);
        network->SendToPeers(GetHandle(), qxDeadSequence::kMessageId, &dead, qxDeadSequence::kWireSize);
    }
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr || !stage->session->IsScriptedGame() || manager == nullptr)
    {
        LogPrint("qxRushEndGame: no scripted game to load the game over into");
        return;
    }
    // The load destroys the old script's objects, this one among them: they stay allocated until the handler
    // has returned.
    manager->HoldDeletes();
    stage->session->LoadAndStartScript(kGameOverScript);
    manager->ReleaseDeletes();
}

void qxRushEndGame::OnDeadSequence(const qxDeadSequence& message)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr || !stage->session->IsNetworkClient())
    {
        LogPrint("qxRushEndGame: a game over from a host reached a machine that is no client");
        return;
    }
    // A client's entities, the game-over script's among them, are the world's.
    qxEntityManager& scene = *stage->scene;
    // The host's handles are positive; a client's own start at the sign bit.
    if (message.nextHandle <= 0 || scene.FindObjectByHandle(message.nextHandle) != nullptr)
    {
        LogPrint("qxRushEndGame: the host's next handle %d is refused", message.nextHandle);
        return;
    }
    scene.SetNextHandle(message.nextHandle);
    Trigger(0);
    // The game-over script's start does this too; a disabled end must not leave the host's count in place.
    if (scene.GetNextHandle() >= 0)
        scene.SetNextHandle(kClientFirstHandle);
}

void qxRushEndGame::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxRushEndGame::OnDeadSequenceMessage(const qxDeadSequence& message, const qxMessageContext&)
{
    OnDeadSequence(message);
}

// qxRushCreatePlayer: its saved fields, in file order, ahead of the qxTrigger part; the two phases, the car report
// and the radar icon.
#include "script/rush/qxRushCreatePlayer.h"

#include "base/qxColor.h"
#include "base/qxLog.h"
#include "characters/qxPlayer.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxLanguage.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"
#include "world/qxWorld.h"

// Turns a trigger on the slot into a player's car, then keeps hold of that car for target queries
// and the radar. OnTrigger passes the message's sender to RunPhases: phase 0 has the matching
// parameters set up and fire the targets, phase 1 has AdoptCar take the car those targets report.
// The order matters, since there is nothing to adopt until a car has been made. AdoptCar stores
// the car's handle in playerCar, which OnGetTarget hands out and the radar methods look up afresh,
// so a handle that no longer finds a car draws nothing.
void qxRushCreatePlayer::Transfer(qxDumpFields& fields)
{
    fields.String(playerName);
    fields.Byte(allowAI);
    // When the check fails the field is not touched, so a slot fresh from construction keeps
    // allowCarSelect at 1 and, below, aiNameIndex at 0.
    if (fields.Has(24))
        fields.Byte(allowCarSelect);
    if (fields.Has(32))
        fields.Int(aiNameIndex);
    qxTrigger::Transfer(fields);
}

qxRushCreatePlayer::qxRushCreatePlayer(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

qxRushCreatePlayer::~qxRushCreatePlayer() = default;

void qxRushCreatePlayer::Trigger()
{
    // Goes through the slot's own message handling instead of calling RunPhases directly, so a
    // direct start takes the same path as a scripted one.
    qxTriggerMessage message(GetHandle());
    Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
}

std::vector<qxRushCreatePlayerParameter*> qxRushCreatePlayer::FindParameters(const qxScriptStage& stage) const
{
    std::vector<qxRushCreatePlayerParameter*> found;
    qxEntityManager& scene = *stage.scene;
    for (const int32_t handle : stage.session->GetPlayerRecords())
    {
        // Handles are reused after a reset: an entry may name any class by now.
        auto* const parameter = scene.Find<qxRushCreatePlayerParameter>(handle);
        // A computer racer needs allowAI on the slot; a human parameter passes on the name alone.
        if (parameter != nullptr && parameter->name == playerName && (parameter->aiControlled == 0 || allowAI != 0))
            found.push_back(parameter);
    }
    return found;
}

void qxRushCreatePlayer::RunPhases(int32_t sender)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (!IsEnabled())
        return;
    const qxScriptNetwork* const network = GetNetwork();
    // A machine that has a server router as well counts as the host, not as a client.
    const bool client = network != nullptr && network->HasClientRouter() && !network->HasServerRouter();
    Mirror(0);
    // Host and lone machine run both phases in this one call, whatever the sender. A client runs
    // phase 0 for sender 0 and phase 1 for sender 1, and neither for another sender.
    if (stage != nullptr && (!client || sender == 0))
    {
        for (qxRushCreatePlayerParameter* const parameter : FindParameters(*stage))
        {
            // Without car selection the create-car actions keep their own car type and colour, and
            // only the flags are set.
            if (allowCarSelect != 0)
                parameter->Apply(targets);
            else
                parameter->ApplyCar(targets, false);
        }
    }
    Mirror(1);
    if (stage != nullptr && (!client || sender == 1))
    {
        // Looked up again: the cars' creation may have changed the list.
        for (const qxRushCreatePlayerParameter* const parameter : FindParameters(*stage))
            AdoptCar(*stage, *parameter);
    }
}

void qxRushCreatePlayer::AdoptCar(const qxScriptStage& stage, const qxRushCreatePlayerParameter& parameter)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    // The early returns here leave playerCar as it was, so a run that yields no car does not clear
    // an earlier one.
    const std::vector<int32_t> reported = CollectReportedTargets(*manager, targets);
    if (reported.empty())
        return;
    auto* const car = stage.scene->Find<qxCar>(reported.back());
    if (car == nullptr)
        return;
    car->SetOwnerParameter(parameter.GetHandle());
    // A computer racer is named from the language texts by the slot's aiNameIndex, a human by the
    // parameter's driverName.
    car->SetPlayerName(parameter.aiControlled != 0 ? stage.engine->GetLanguages().GetText(aiNameIndex)
                                                   : parameter.driverName);
    car->SetOwnerClientId(parameter.ownerId);
    // A player of another machine steers the car from there: the host takes that connection's input for it
    // and sends it the car's state first.
    const qxScriptNetwork* const network = GetNetwork();
    if (network != nullptr && network->HasServerRouter() && parameter.localPlayer == 0 && parameter.aiControlled == 0)
        car->SetPriorityConnection(parameter.ownerId);
    playerCar = car->GetHandle();
    // The same line on every machine of a network game.
    LogPrint("qxRushCreatePlayer: %s (%s) drives car %d, a %s in paint %d, from client %d", playerName,
             car->GetPlayerName(), playerCar, car->GetType().name, car->GetPaint(), parameter.ownerId);
    // Computer racers are adopted like humans but are not added to the session's human players.
    if (parameter.aiControlled == 0)
    {
        stage.session->AddHumanPlayer(playerCar);
    }
}

int32_t qxRushCreatePlayer::GetSlotIndex() const
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return -1;
    // The index is the number of slots found ahead of this one among the scene's render handlers.
    // Other classes are skipped: with a car, slot A, a gate and slot B in the list, B gets 1.
    std::vector<qxMessageReceiver*> drawn;
    manager->CollectHandlers(drawn, qxRender);
    int32_t index = 0;
    for (qxMessageReceiver* const object : drawn)
    {
        if (object == this)
            return index;
        if (dynamic_cast<qxRushCreatePlayer*>(object) != nullptr)
            ++index;
    }
    return -1;
}

qxColor qxRushCreatePlayer::SlotColour(int32_t index)
{
    static constexpr qxColor kSlotColours[] = {
        {0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}};
    // The range check also covers the -1 of a slot outside a scene, which comes out white.
    return index >= 0 && index < 4 ? kSlotColours[index] : qxColor(1.0f, 1.0f, 1.0f, 1.0f);
}

bool qxRushCreatePlayer::DrawsOnRadar() const
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr || !stage->session->HasGame())
        return false;
    const auto* const car = stage->scene->Find<const qxCar>(playerCar);
    const qxPlayer* const local = stage->session->GetLocalPlayer();
    // With no local player, the adopted car is drawn whoever drives it.
    return car != nullptr && (local == nullptr || local->GetCar() != car);
}

void qxRushCreatePlayer::Render(int32_t pass)
{
    if (pass != kMapPass || !DrawsOnRadar())
        return;
    // The stage can be dereferenced unchecked because DrawsOnRadar has already returned false for
    // a null one.
    const qxScriptStage& stage = *GetScriptStage(GetServices());
    qxSpriteBatch* const batch = stage.engine->GetSpriteBatch();
    if (batch == nullptr)
        return;
    // The texture is fetched once and kept in m_icon, so changing mapIcon after the first radar
    // draw has no effect on this slot.
    if (m_icon == nullptr)
        m_icon.reset(stage.city->GetDevice().GetTexture(mapIcon));
    const auto* const car = stage.scene->Find<const qxCar>(playerCar);
    if (car == nullptr)
        return;
    const qxPoint at = stage.session->ProjectToRadar(car->GetPosition());
    const qxIntPoint size = m_icon->GetImageSize();
    const auto w = static_cast<float>(size.x);
    const auto h = static_cast<float>(size.y);
    // The sprite is placed in 800 by 600 units; the reset after drawing keeps that scale from
    // reaching whatever the batch draws next.
    batch->SetVirtualResolution(800.0f, 600.0f);
    // Half the image size is taken off so that the icon is centred on the car: a 16 by 16 icon at
    // (100, 50) has its corner at (92, 42).
    batch->DrawSprite(m_icon.get(), {0.0f, 0.0f, w, h}, {at.x - w / 2.0f, at.y - h / 2.0f}, SlotColour(GetSlotIndex()),
                      stage.session->GetMapShader());
    batch->ResetVirtualResolution();
}

void qxRushCreatePlayer::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    RunPhases(TriggerSender(message));
}

void qxRushCreatePlayer::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    // Until phase 1 has adopted a car, this adds the initial 0, so the asker has to cope with a
    // handle that names no car.
    query.handles.push_back(playerCar);
}

void qxRushCreatePlayer::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Render(render.pass);
}

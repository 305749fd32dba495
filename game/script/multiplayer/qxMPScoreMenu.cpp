// qxMPScoreMenu: its saved fields, in file order, ahead of the qxTrigger part; the end of the game and the score
// table.
#include "script/multiplayer/qxMPScoreMenu.h"
#include "script/machinery/qxScriptServices.h"

#include "base/qxFormat.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxInputDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptSession.h"
#include "script/multiplayer/qxMPCreateCar.h"
#include "script/multiplayer/qxMPMessages.h"

namespace
{
// Screen anchor 1 | 8: the top left corner, where the sprite batch anchors by default.
constexpr uint32_t kTopLeft = 9;
} // namespace

void qxMPScoreMenu::Transfer(qxDumpFields& fields)
{
    fields.RefList(teamTriggers);
    qxTrigger::Transfer(fields);
}

qxMPScoreMenu::qxMPScoreMenu(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxMPActionMessage::kMessageId, OnGameOver);
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

void qxMPScoreMenu::OnGameOver()
{
    gameOver = 1;
    countdown = kMenuDelay;
}

void qxMPScoreMenu::OnTrigger()
{
    // Taken so that a firing does not fall to the base; the menu acts on the end of the game alone.
}

void qxMPScoreMenu::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    if (gameOver == 0 || menuShown != 0)
        return;
    countdown -= step.seconds;
    if (!(countdown < 0.0f))
        return;
    // Once: the update runs on at every step after the countdown, and each push would stack another menu.
    menuShown = 1;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    stage->frontEnd->ShowMainMenu();
}

void qxMPScoreMenu::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (render.pass != kRenderPass || teamTriggers.size() < 2)
        return;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxEntityManager* const scene = GetManager();
    if (stage == nullptr || scene == nullptr)
        return;
    qxInputDevice* const input = stage->engine->GetInputDevice();
    const bool held = input != nullptr && input->IsDown(kShowKey);
    qxSpriteBatch* const batch = stage->engine->GetSpriteBatch();
    qxFont* const font = stage->session->GetFont(qxScriptFont::Hud);
    if ((!held && gameOver == 0) || batch == nullptr || font == nullptr)
        return;
    batch->SetVirtualResolution(800.0f, 600.0f);
    const qxColor white(1.0f, 1.0f, 1.0f, 1.0f);
    for (size_t i = 0; i < teamTriggers.size(); ++i)
    {
        // Only teams have a name and a score; a slot naming anything else stays empty.
        auto* const team = scene->Find<qxMPCreateCar>(teamTriggers[i]);
        if (team == nullptr)
            continue;
        const auto x = static_cast<float>((i % 2) * 400 + 100);
        const auto y = static_cast<float>((i / 2) * 300 + 100);
        batch->DrawTextAligned(team->teamName, font, 0, {x - 20.0f, y}, kTopLeft, white, batch->GetAlphaShader(), true);
        batch->DrawTextAligned(FormatString("%d", team->score), font, 0, {x + 180.0f, y}, kTopLeft, white,
                               batch->GetAlphaShader(), true);
    }
    batch->ResetVirtualResolution();
}

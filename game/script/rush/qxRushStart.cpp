// qxRushStart: its saved fields, in file order, ahead of the qxTrigger part; the drivers, the count and its texts.
#include "script/rush/qxRushStart.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxLog.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "characters/qxRaceDriver.h"
#include "characters/qxRemoteDriver.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxFont.h"
#include "core/qxLanguage.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxScriptSpawn.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxWorldGlobals.h"

#include <cmath>
#include <memory>

// The order of these two calls is the stored layout: swapped, the base would take the slot list
// for its own data. Neither countdown nor drivers passes through here, so neither survives a save.
void qxRushStart::Transfer(qxDumpFields& fields)
{
    fields.RefList(playerTriggers);
    qxTrigger::Transfer(fields);
}

qxRushStart::qxRushStart(qxScriptServices* services) : qxTrigger(services)
{
    // Start also depends on this entry, since it triggers the object through Handle rather than by
    // a direct call.
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
}

// Without a stage the start falls back to the manager it lives in, and the result can then be
// null. IsDriven uses the result unchecked, which holds because Trigger calls it only once it has
// found a stage.
qxEntityManager* qxRushStart::GetDriverScene() const
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    return stage != nullptr ? stage->scene : GetManager();
}

// Each handle is looked up afresh, so a driver that is gone, or has moved to another car, no
// longer counts and its old car can get a new one. Drivers made elsewhere are not seen.
bool qxRushStart::IsDriven(const qxCar& car) const
{
    const qxEntityManager* const manager = GetDriverScene();
    for (const int32_t handle : drivers)
    {
        const auto* const driver = manager->Find<const qxDriver>(handle);
        if (driver != nullptr && driver->GetCar() == &car)
            return true;
    }
    return false;
}

void qxRushStart::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    // Set ahead of the stage check, so the count runs and ends in a release even where no driver
    // can be made.
    countdown = kCountSeconds;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxEntityManager* const manager = GetManager();
    if (stage == nullptr || manager == nullptr)
        return;
    qxEntityManager& scene = *stage->scene;
    // The slots are asked through this object's own manager, while the cars they report are looked
    // up in the stage's scene; the two need not be the same.
    for (const int32_t car : CollectReportedTargets(*manager, playerTriggers))
    {
        // Reported handles may name anything by now; only a car marked by a Rush parameter gets a driver.
        auto* const found = scene.Find<qxCar>(car);
        // A car reported by two slots is caught here as well, because its driver joined the list
        // earlier in this same loop.
        if (found == nullptr || IsDriven(*found))
            continue;
        const auto* const parameter = scene.Find<const qxRushCreatePlayerParameter>(found->GetOwnerParameter());
        if (parameter == nullptr)
            continue;
        if (qxDriver* const driver = MakeDriver(*stage, *found, *parameter))
        {
            // The driver stays disabled until ReleaseDrivers. Its handle is kept instead of the
            // pointer, as the scene may drop the driver during the count.
            driver->Disable();
            drivers.push_back(driver->GetHandle());
        }
    }
}

// localPlayer is decided first: 1 with aiControlled 0 gives the human player, 1 with aiControlled
// 1 the race driver, and localPlayer 0 a remote driver whatever aiControlled says.
qxDriver* qxRushStart::MakeDriver(const qxScriptStage& stage, qxCar& car, const qxRushCreatePlayerParameter& parameter)
{
    qxEntityManager& scene = *stage.scene;
    if (parameter.localPlayer != 0 && parameter.aiControlled == 0)
    {
        qxPlayer* const player = scene.Add(std::make_unique<qxPlayer>());
        if (player == nullptr)
            return nullptr;
        player->SetCar(car.GetHandle());
        // The log keeps which car this machine's view follows.
        LogInfo("qxRushStart: this machine's player takes car %d", car.GetHandle());
        return SeatLocalPlayer(scene, stage, *player);
    }
    if (parameter.localPlayer != 0)
    {
        std::unique_ptr<qxRaceDriver> driver = stage.makers->MakeRaceDriver();
        driver->name = parameter.name;
        driver->SetCar(&car);
        // The scene owns the driver from here on.
        return qxRaceDriver::Start(std::move(driver), stage.globals->roadGraphA, stage.globals->roadGraphB, 0);
    }
    auto driver = std::make_unique<qxRemoteDriver>(scene);
    driver->SetCar(&car);
    return qxDriver::Register(scene, std::move(driver), 0);
}

void qxRushStart::Start()
{
    qxTriggerMessage message(GetHandle());
    Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    // This must follow the trigger, which has just set the count to 3. At 0 the next Update
    // returns early, so the drivers are not released a second time, and the go text still shows
    // for its second.
    countdown = 0.0f;
    ReleaseDrivers();
}

// Both ways out of the count, Update and Start, end here. The handle list is kept afterwards so
// that IsDriven still knows the cars on a later trigger.
void qxRushStart::ReleaseDrivers()
{
    if (qxEntityManager* const manager = GetDriverScene())
    {
        for (const int32_t handle : drivers)
        {
            if (auto* const driver = manager->Find<qxDriver>(handle))
                driver->Enable();
        }
    }
    // The log keeps when the Rush's clock starts for the players.
    LogInfo("qxRushStart: the drivers are let go");
    // Fired after the drivers are enabled, so the targets meet cars that can already move.
    Fire();
}

void qxRushStart::PlayCountSound(const char16_t* name) const
{
    if (qxAudioDevice* const audio = GetScriptAudio(GetServices()))
        audio->PlaySound(name, audio->Volumes().effects.GetVolume(), nullptr);
}

void qxRushStart::Update(float step)
{
    const float before = countdown;
    // Subtracted before the early return, because GetCountText needs the value to go on falling
    // below 0 to end the go text.
    countdown = before - step;
    if (before <= 0.0f)
        return;
    // Each mark sounds on the step that leaves it: from 3.0 a step of 0.02 gives 2.98 and plays
    // the first sound. The tests are separate, so a long step from 3.0 to 1.5 plays both 3 and 2.
    // Landing exactly on 2.0 plays nothing until the next step.
    if (before >= 3.0f && countdown < 3.0f)
        PlayCountSound(u"3.WAV");
    if (before >= 2.0f && countdown < 2.0f)
        PlayCountSound(u"2.WAV");
    if (before >= 1.0f && countdown < 1.0f)
        PlayCountSound(u"1.WAV");
    // Reached once per count, since the step after it starts at or below 0 and returns above.
    if (countdown <= 0.0f)
    {
        PlayCountSound(u"0.WAV");
        ReleaseDrivers();
    }
}

qxString qxRushStart::GetCountText() const
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return {};
    qxLanguageList& languages = stage->engine->GetLanguages();
    // Truncation gives the whole seconds left: 2.98 shows text 60002, 1.5 shows 60001 and 0.4
    // shows 60000.
    if (countdown > 0.0f)
        return languages.GetText(kCountText + static_cast<int32_t>(std::trunc(countdown)));
    // The idle value of -1 just fails this test, so a start that was never triggered shows
    // nothing.
    if (countdown > -1.0f)
        return languages.GetText(kGoText);
    return {};
}

void qxRushStart::Render(int32_t pass)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (pass != kOverlayPass || stage == nullptr)
        return;
    const qxString text = GetCountText();
    qxSpriteBatch* const batch = stage->engine->GetSpriteBatch();
    qxFont* const font = stage->session->GetFont(qxScriptFont::Countdown);
    if (text.Length() == 0 || batch == nullptr || font == nullptr)
        return;
    // Positions and sizes below are in an 800 by 600 space whatever the real screen is. The reset
    // at the end must stay paired with this call, or later drawing would inherit that space.
    batch->SetVirtualResolution(800.0f, 600.0f);
    // The anchor is the screen's centre, so the text moves left by half its width: one 120 wide
    // starts at x -60.
    batch->DrawTextAligned(text, font, 0, {-font->GetTextWidth(text) / 2.0f, -200.0f},
                           qxAnchorVCentre | qxAnchorHCentre, qxColor(1.0f, 1.0f, 1.0f, 1.0f), batch->GetAlphaShader(),
                           true);
    batch->ResetVirtualResolution();
}

void qxRushStart::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxRushStart::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Update(step.seconds);
}

void qxRushStart::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Render(render.pass);
}

// qxCheckpoint: its saved fields, in file order, ahead of the qxTrigger part; arming, pass detection, the
// peers' copies and the drawing of the gate.
#include "script/race/qxCheckpoint.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxLog.h"
#include "characters/qxPlayer.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxFont.h"
#include "core/qxLanguage.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "render/qxMeshInstance.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/race/qxRaceMessages.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarMessages.h"
#include "world/qxWorld.h"

#include <algorithm>
#include <cmath>

// Arms a gate for cars, then watches those cars until one reaches it. Trigger asks the sender for
// its cars and hands each to Register, which queues the handle in registeredCars. Update measures
// the queued cars against the model's sphere; a hit takes the entry out, sets passingCar, fires
// both target lists and clears passingCar again, so OnGetTarget can name the car during that
// firing alone. On a client OnPeerAdd and OnPeerPass change the queue instead, and Update does no
// more than fade the banner. Render reads the same queue to decide whether the gate is drawn.
void qxCheckpoint::Transfer(qxDumpFields& fields)
{
    fields.Vector3(position);
    fields.Quaternion(rotation);
    fields.String(modelName);
    fields.String(soundName);
    fields.String(hudImage);
    fields.Byte(alwaysVisible);
    fields.Byte(hidden);
    fields.Byte(silent);
    // Where Has(23) is false neither field is in the file, and both members keep what they had: 20
    // seconds and no targets on a new gate.
    if (fields.Has(23))
    {
        fields.Float(time);
        fields.RefList(alternateTargets);
    }
    qxTrigger::Transfer(fields);
}

qxCheckpoint::qxCheckpoint(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnGetTarget);
    QX_ON_MESSAGE(OnOrientation);
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnAlternate);
    QX_ON_MESSAGE(OnPeerAdd);
    QX_ON_MESSAGE(OnPeerPass);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_ON_MESSAGE(OnEditorRender);
}

qxCheckpoint::~qxCheckpoint() = default;

float qxCheckpoint::BannerOpacity(float fade)
{
    // Update lowers the fade by a third per second, so this first tenth lasts 0.3 seconds: 1.0
    // gives 0, 0.95 gives 0.5, 0.9 gives 1.
    if (fade > 0.9f)
        return 1.0f - (fade - 0.9f) * 10.0f;
    if (fade >= 0.75f)
        return 1.0f;
    // At 0.75 this gives exactly 1, so the opacity doesn't jump where the branches meet; 0.375
    // gives 0.5. The last step of Update can leave the fade below zero, which the max turns into
    // 0.
    return std::max(fade, 0.0f) * 4.0f / 3.0f;
}

// The model is made on first need, because modelName may still change after construction when
// Transfer reads it. Without a stage nothing is made and the next call tries again; once made,
// later calls return at once.
void qxCheckpoint::MakeModel()
{
    if (m_model != nullptr)
        return;
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    qxVideoDevice& video = stage->city->GetDevice();
    m_model = std::make_unique<qxMeshInstance>(&video, modelName, u"");
    m_model->SetParent(stage->city);
    m_hudTexture.reset(video.GetTexture(hudImage));
}

float qxCheckpoint::GetRadius() const
{
    // A model that loaded nothing has no nodes, and its box's corner lies far below the origin.
    if (m_model == nullptr || m_model->nodes.empty())
    {
        if (!m_reportedNoBox)
        {
            LogWarning("qxCheckpoint: the model \"%s\" gives no box; the gate is %g units wide", modelName,
                       static_cast<double>(2.0f * kFallbackRadius));
            // The flag has to be set from a const method. Update asks for the radius every frame
            // while cars are armed, so without it the warning would be written every frame.
            const_cast<qxCheckpoint*>(this)->m_reportedNoBox = true;
        }
        return kFallbackRadius;
    }
    // The box's far corner is measured on the ground plane alone, leaving out the height, and its
    // distance is doubled. A box centred on the origin with half extents 3, 5, 4 gives a corner
    // distance of 5 and a radius of 10.
    const qxVector3 corner = m_model->box.centre + m_model->box.halfExtents;
    return 2.0f * std::sqrt(corner.x * corner.x + corner.z * corner.z);
}

namespace
{
// The cars are the game world's; in the game the gates share its scene, a test may keep them apart.
qxEntityManager* CarScene(const qxScriptStage* stage, qxEntityManager* own)
{
    return stage != nullptr ? stage->scene : own;
}
} // namespace

// Handles are looked up again at each use and not kept as pointers, since an armed car can be gone
// before it reaches the gate.
qxCar* qxCheckpoint::FindCar(int32_t handle) const
{
    qxEntityManager* const manager = CarScene(GetScriptStage(GetServices()), GetManager());
    return manager != nullptr ? manager->Find<qxCar>(handle) : nullptr;
}

// There is no search for an earlier entry: a car armed twice needs two passes to clear the gate.
// Callers check the handle with FindCar first, as an unknown one would still be queued here.
void qxCheckpoint::Register(int32_t car)
{
    registeredCars.push_back(car);
    if (qxCar* const target = FindCar(car))
    {
        qxAddCheckpoint add{GetHandle(), time};
        target->Handle(qxAddCheckpoint::kMessageId, &add, static_cast<int32_t>(sizeof add), 0);
    }
}

void qxCheckpoint::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    // Made before any car is armed, so that GetRadius has a box to measure when Update first tests
    // them.
    MakeModel();
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    qxGetTriggerTarget reported;
    // What the sender reports is checked to be a car before it is armed.
    manager->SendGetTriggerTarget(sender, &reported, 0);
    qxScriptNetwork* const network = GetNetwork();
    for (const int32_t car : reported.handles)
    {
        if (FindCar(car) == nullptr)
            continue;
        // The host relays one message per car; OnPeerAdd repeats the arming on the other machines.
        if (network != nullptr && network->HasServerRouter())
        {
            qxTriggerAddCheckpoint relay(car);
            network->SendToPeers(GetHandle(), qxTriggerAddCheckpoint::kMessageId, &relay, relay.kWireSize);
        }
        Register(car);
    }
}

// Call this after the targets have fired: a finish among them clears soundFlag to keep this pass
// quiet. The else branch then sets the flag back to 1, so just one pass is silenced.
void qxCheckpoint::PassFeedback(int32_t car)
{
    const qxCar* const passed = FindCar(car);
    if (soundFlag != 0 && passed != nullptr && passed->IsLocalCar())
    {
        bannerFade = 1.0f;
        if (qxAudioDevice* const audio = GetScriptAudio(GetServices()))
            audio->PlaySound(soundName, audio->Volumes().effects.GetVolume(), nullptr);
    }
    else
    {
        soundFlag = 1;
    }
}

void qxCheckpoint::Update(float dt)
{
    // The fade comes ahead of the early return, because the pass that shows the banner often
    // empties the list of armed cars.
    if (bannerFade > 0.0f)
        bannerFade -= dt / 3.0f;
    qxScriptNetwork* const network = GetNetwork();
    // A machine with both routers is the host and detects passes itself.
    const bool client = network != nullptr && network->HasClientRouter() && !network->HasServerRouter();
    qxEntityManager* const manager = CarScene(GetScriptStage(GetServices()), GetManager());
    if (registeredCars.empty() || client || manager == nullptr)
        return;
    const float radius = GetRadius();
    for (size_t i = 0; i < registeredCars.size(); ++i)
    {
        const int32_t car = registeredCars[i];
        qxOrientation where;
        // A car that gives no orientation is skipped but stays armed.
        if (manager->SendOrientation(car, &where, 0) == 0)
            continue;
        const qxVector3 offset = where.position - position;
        // On the surface counts as inside.
        if (offset.Dot(offset) > radius * radius)
            continue;
        // Set before the firing, since the targets ask for the passing car through OnGetTarget.
        passingCar = car;
        // Taken out before the firing: if a target arms this gate again for the same car, the new
        // entry is appended and survives. The list may change during the firing, so the index
        // isn't used after this.
        registeredCars.erase(registeredCars.begin() + static_cast<std::ptrdiff_t>(i));
        if (qxCar* const target = FindCar(car))
        {
            // The car hears of its pass before it hears of any gate that the firing arms.
            qxDelCheckpoint passed{GetHandle()};
            target->Handle(qxDelCheckpoint::kMessageId, &passed, static_cast<int32_t>(sizeof passed), 0);
        }
        // A target may destroy this gate: the firing keeps it allocated until the dispatch ends.
        manager->HoldDeletes();
        FireListAlternate(alternateTargets);
        Fire();
        PassFeedback(car);
        if (network != nullptr && network->HasServerRouter())
        {
            qxTriggerDelCheckpoint relay(car);
            network->SendToPeers(GetHandle(), qxTriggerDelCheckpoint::kMessageId, &relay, relay.kWireSize);
        }
        // Cleared while deletion is still held: a gate destroyed by its own targets may be freed
        // by the release, so no member is touched after it.
        passingCar = 0;
        manager->ReleaseDeletes();
        // At most one pass per gate per frame.
        return;
    }
}

bool qxCheckpoint::IsLocalCarRegistered() const
{
    for (const int32_t car : registeredCars)
    {
        if (const qxCar* const found = FindCar(car); found != nullptr && found->IsLocalCar())
            return true;
    }
    return false;
}

void qxCheckpoint::Render(int32_t pass)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    qxSpriteBatch* const batch = stage->engine->GetSpriteBatch();
    // The banner is drawn ahead of the test for armed cars, as the car that earned it has already
    // left the list.
    if (pass == kOverlayPass && bannerFade > 0.0f && batch != nullptr)
    {
        if (qxFont* const font = stage->session->GetFont(qxScriptFont::Banner))
        {
            const qxString& text = stage->engine->GetLanguages().GetText(kBannerText);
            batch->SetVirtualResolution(800.0f, 600.0f);
            batch->DrawTextAligned(text, font, 0, {-font->GetTextWidth(text) / 2.0f, -120.0f},
                                   qxAnchorVCentre | qxAnchorHCentre,
                                   qxColor(1.0f, 1.0f, 1.0f, BannerOpacity(bannerFade)), batch->GetAlphaShader(), true);
            batch->ResetVirtualResolution();
        }
    }
    if (registeredCars.empty() || (alwaysVisible == 0 && !IsLocalCarRegistered()))
        return;
    if (m_model != nullptr)
        m_model->Render(qxMatrix(rotation, position), pass, 0);
    if (pass == kMapPass && batch != nullptr && stage->session->HasGame() && m_hudTexture != nullptr)
    {
        const qxPoint at = stage->session->ProjectToRadar(position);
        const qxIntPoint size = m_hudTexture->GetImageSize();
        const auto w = static_cast<float>(size.x);
        const auto h = static_cast<float>(size.y);
        batch->SetVirtualResolution(800.0f, 600.0f);
        // The image is centred on the radar point: at 32 by 32 its corner lies 16 units left of
        // the point and 16 above it.
        batch->DrawSprite(m_hudTexture.get(), {0.0f, 0.0f, w, h}, {at.x - w / 2.0f, at.y - h / 2.0f},
                          qxColor(1.0f, 1.0f, 1.0f, 1.0f), batch->GetAlphaShader());
        batch->ResetVirtualResolution();
    }
}

// Outside a firing passingCar is 0 and the gate reports nobody.
void qxCheckpoint::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    if (passingCar != 0)
        query.handles.push_back(passingCar);
}

void qxCheckpoint::OnOrientation(qxOrientation& where, const qxMessageContext&)
{
    where.position = position;
    where.rotation = rotation;
}

void qxCheckpoint::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

// Disarms the gate for the reported cars without a pass: no targets fire, and no banner or sound
// follows. Each reported car loses one entry, and is told even if it had none.
void qxCheckpoint::OnAlternate(const qxTriggerAlternateMessage* message, const qxMessageContext&)
{
    qxEntityManager* const manager = GetManager();
    if (!IsEnabled() || manager == nullptr)
        return;
    qxGetTriggerTarget reported;
    manager->SendGetTriggerTarget(message != nullptr ? message->sender : 0, &reported, 0);
    for (const int32_t car : reported.handles)
    {
        if (qxCar* const target = FindCar(car))
        {
            qxDelCheckpoint passed{GetHandle()};
            target->Handle(qxDelCheckpoint::kMessageId, &passed, static_cast<int32_t>(sizeof passed), 0);
        }
        if (const auto found = std::find(registeredCars.begin(), registeredCars.end(), car);
            found != registeredCars.end())
            registeredCars.erase(found);
    }
}

void qxCheckpoint::OnPeerAdd(const qxTriggerAddCheckpoint& record, const qxMessageContext&)
{
    const int32_t car = record.car;
    // From the network: only a car of this machine is armed, so a bad frame cannot arm anything else.
    if (FindCar(car) == nullptr)
        return;
    Register(car);
    MakeModel();
}

// The peer's half of a pass: it updates the list, tells the car and gives the feedback, but fires
// no targets.
void qxCheckpoint::OnPeerPass(const qxTriggerDelCheckpoint& record, const qxMessageContext&)
{
    const int32_t car = record.car;
    if (car == 0)
        return;
    // One entry per message, as the host's pass took one. The host relays a pass after the pass has fired the
    // gate's targets; when those arm this gate again for the same car (a lap's line that is its only gate),
    // the new arming arrives first, and taking every entry would lose it here while the host keeps it.
    const auto found = std::find(registeredCars.begin(), registeredCars.end(), car);
    if (found == registeredCars.end())
        return;
    registeredCars.erase(found);
    if (qxCar* const target = FindCar(car))
    {
        qxDelCheckpoint passed{GetHandle()};
        target->Handle(qxDelCheckpoint::kMessageId, &passed, static_cast<int32_t>(sizeof passed), 0);
    }
    PassFeedback(car);
}

void qxCheckpoint::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Update(step.seconds);
}

void qxCheckpoint::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    Render(render.pass);
}

// Draws the gate whether or not a car is armed, and makes the model itself because no trigger need
// have run before.
void qxCheckpoint::OnEditorRender(const qxTriggerRender& render, const qxMessageContext&)
{
    MakeModel();
    if (m_model != nullptr)
        m_model->Render(qxMatrix(rotation, position), render.pass, 0);
}

// The flame thrower: fuel and intensity, the fire records, the burning boxes and the flame blades.
#include "vehicles/qxCarFlamer.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxMatrix.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxDamageMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <algorithm>
#include <cmath>

namespace
{

// Turns fire orders into a burning flame: orders switch a firing flag, and each update moves an
// intensity towards it and burns fuel. That intensity drives the rest, enabling the damage boxes
// above a threshold and setting how opaque the blades are drawn. Boxes exist between scene add and
// scene removal, and one blade matrix places both them and the drawn blades, so the two stay
// aligned. Control and command messages only send an order; the flag changes when the order
// arrives, when the fuel runs out or when the weapon is attached or detached.
const qxVector3 kMirrorX{-1.0f, 1.0f, 1.0f};

} // namespace

qxCarFlamerModel::qxCarFlamerModel(qxVideoDevice* video, qxShaderParams* parent) : m_video(video), m_parent(parent)
{
}

qxCarFlamerModel::~qxCarFlamerModel() = default;

qxMeshInstance* qxCarFlamerModel::Get()
{
    // Without a video device nothing is built and null is returned, so callers have to check the
    // result.
    if (m_model == nullptr && m_video != nullptr)
    {
        // A missing or damaged file is logged by the model factory; the empty instance is kept, so that the
        // file is looked for once.
        m_model = std::make_unique<qxMeshInstance>(m_video, u"Models\\FireBlade.QXM", u"");
        m_model->SetParent(m_parent);
    }
    return m_model.get();
}

int32_t qxCarFlamerModel::GetAlphaFaderId()
{
    // A negative id means not registered yet. Get() runs first because the parameter is added to
    // the model itself; with no model the id stays negative and the next call tries again.
    if (m_alphaFaderId < 0 && Get() != nullptr)
        m_alphaFaderId = m_model->AddParam(u"AlphaFader", 0, false);
    return m_alphaFaderId;
}

int32_t qxCarFlamerModel::GetFlameTimerId()
{
    if (m_flameTimerId < 0 && Get() != nullptr)
        m_flameTimerId = m_model->AddParam(u"FlameTimer", 0, false);
    return m_flameTimerId;
}

qxCarFlamer::qxCarFlamer(const qxCarFlamerServices& services) : qxCarWeapon(services.network), m_services(services)
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxCarWeaponFire::kMessageId, OnCarWeaponFire);
    QX_ON_MESSAGE(OnFlamerFire);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    SetHudIcon(u"Hud_Flamer.QXT");
    if (services.video != nullptr)
        m_hudTexture.reset(services.video->GetTexture(hudIcon));
    if (services.audio != nullptr)
    {
        m_loop = services.audio->CreateSound(u"FlamerFire.WAV", true, false, false);
        if (m_loop != nullptr)
        {
            m_loop->Set3DDistances(kLoopNear, kLoopFar);
            services.audio->Volumes().effects.AddChild(m_loop);
        }
    }
    // Builds the blade model now, so that the first update or frame does not have to load it.
    if (m_services.model != nullptr)
        m_services.model->Get();
}

qxCarFlamer::~qxCarFlamer()
{
    RemoveBoxes();
    // A loop exists only if the audio device created it, so the device needs no null check here.
    if (m_loop != nullptr)
        m_services.audio->ReleaseVoice(m_loop);
}

// A null car means detaching: the loop is stopped and the fuel is left as it was. A real car
// brings a full tank and one random phase per flamer mount, which OnRender uses to keep the
// mounts' flames out of step.
void qxCarFlamer::Attach(qxCar* car, bool sameKind)
{
    if (car != nullptr)
    {
        fuel = kFullFuel;
        if (m_services.audio != nullptr)
            m_services.audio->PlaySound3D(u"Flamer_Active.WAV", car->GetPosition(), kArmingNear, kArmingFar,
                                          m_services.audio->Volumes().effects.GetVolume(), nullptr);
        m_phases.resize(car->GetType().flamerMounts.size());
        for (float& phase : m_phases)
            phase = RandomFloat(0.0f, 1.0f);
    }
    else if (m_loop != nullptr)
    {
        m_loop->StopAndRewind();
    }
    intensity = 0.0f;
    firing = 0;
    qxCarWeapon::Attach(car, sameKind);
}

void qxCarFlamer::Control(bool, bool pressed, bool released, bool)
{
    // With an empty tank both press and release are ignored; OnUpdate has already put the flame
    // out by then.
    if (fuel == 0.0f)
        return;
    if (pressed)
        StartFire();
    if (released)
        StopFire();
}

void qxCarFlamer::StartFire()
{
    // The firing flag is not touched here, only tested, so that an order is not sent for a flame
    // that already burns.
    if (fuel != 0.0f && firing == 0)
        SendFlamerFire(1);
}

void qxCarFlamer::StopFire()
{
    if (fuel != 0.0f && firing != 0)
        SendFlamerFire(0);
}

void qxCarFlamer::SendFlamerFire(uint8_t fire)
{
    qxFlamerFire record;
    record.fire = fire;
    // The bytes are read from the address of the fire field for the size of the whole record, so
    // fire must remain its first member.
    SendFire(qxFlamerFire::kMessageId, &record.fire, static_cast<int32_t>(sizeof record));
}

void qxCarFlamer::OnCarWeaponFire(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxCarWeaponFire order;
    if (!AcceptsFire(context.extra) || !DecodeInt32Record(bytes.data, bytes.size, order.command))
        return;
    // Command 1 starts the fire and every other value stops it. Both go through the same checks as
    // the player's control and send an order of their own.
    if (order.command == 1)
        StartFire();
    else
        StopFire();
}

void qxCarFlamer::OnFlamerFire(const qxFlamerFire& order, const qxMessageContext& context)
{
    if (!AcceptsFire(context.extra))
        return;
    // An empty tank lights nothing, whatever arrives.
    SetFiring(order.fire == 1 && fuel > 0.0f && GetCar() != nullptr);
}

void qxCarFlamer::SetFiring(bool on)
{
    // The flag is updated even when there is no sound; the old value is kept to tell a change from
    // a repeat.
    const uint8_t was = firing;
    firing = on ? 1 : 0;
    if (m_loop == nullptr || was == firing)
        return;
    // A repeated start would restart the loop from its beginning: only a change is heard.
    if (on)
    {
        // The loop is placed before it plays, so it does not start from where it was last heard.
        if (const qxCar* const car = GetCar())
            m_loop->Set3DPosition(car->GetPosition());
        m_loop->Play(true);
    }
    else
    {
        m_loop->StopAndRewind();
    }
}

void qxCarFlamer::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    const qxCar* const car = GetCar();
    const float goal = firing != 0 ? 1.0f : 0.0f;
    // The clamp makes the ramp land exactly on its goal: from 0.9 with a step of 0.25 it gives
    // min(1.15, 1) = 1. OnRender relies on this when it compares intensity with 0.
    intensity = goal > intensity ? std::min(intensity + kIgnitionRate * dt, goal)
                                 : std::max(intensity - kIgnitionRate * dt, goal);
    if (firing != 0)
    {
        // Clamped to exactly 0, because the fuel checks elsewhere compare with 0 directly.
        fuel = std::max(fuel - kFuelPerSecond * dt, 0.0f);
        // Out of fuel every machine puts its flames out on its own: StopFire sends nothing at 0 fuel.
        if (fuel == 0.0f)
            SetFiring(false);
    }
    // Fuel and fading come before this return, so the intensity still settles when no car carries
    // the weapon.
    if (car == nullptr)
        return;
    if (m_loop != nullptr && firing != 0)
        m_loop->Set3DPosition(car->GetPosition());

    // Taken from the intensity, not the firing flag, so the boxes start burning a little after
    // ignition and go on briefly while the flame fades.
    const bool burning = intensity > kBurnIntensity;
    const std::vector<qxWeaponMount>& mounts = car->GetType().flamerMounts;
    qxMeshInstance* const model = m_services.model != nullptr ? m_services.model->Get() : nullptr;
    const qxVector3 centre = model != nullptr ? model->box.centre : qxVector3(0.0f, 0.0f, 0.0f);
    const qxQuaternion orientation = car->GetOrientation();
    const qxVector3 position = car->GetPosition();
    for (size_t i = 0; i < m_boxes.size(); ++i)
    {
        qxPhysicsBox& box = *m_boxes[i];
        // The boxes were counted when the scene was entered; any beyond the current car's mounts
        // are kept disabled.
        if (!burning || i >= mounts.size())
        {
            box.Disable();
            continue;
        }
        box.Enable();
        // The box is symmetric: the mirror of a left mount moves its centre and leaves its shape, so the
        // box takes the car's rotation and a mirrored position (ODE takes no reflections).
        box.SetPosition(BoxPosition(mounts[i].start, centre, orientation, position));
        box.SetOrientation(orientation);
    }
}

// Mirrors the model for a mount at negative x, moves it to the mount, then applies the car's
// rotation and position. The mirror has to come first: a model point at x = 2 on a mount at x = -1
// becomes -2, then -3, the exact opposite of 3 on a mount at x = 1. Mirroring last would throw the
// mount to the other side.
qxMatrix qxCarFlamer::BladeMatrix(const qxVector3& mountStart, int32_t blade, const qxQuaternion& carOrientation,
                                  const qxVector3& carPosition)
{
    qxMatrix placement;
    if (mountStart.x < 0.0f)
        placement.Scale(kMirrorX);
    placement.Translate(mountStart);
    // Rotated with a zero translation, since this is a direction and must not pick up the car's
    // position. Blade 0 gets no shift, and each later one sits a spacing further along it.
    const qxVector3 rear = qxVector3(0.0f, 0.0f, 1.0f).TransformPoint(qxMatrix(carOrientation, {0.0f, 0.0f, 0.0f}));
    return placement * qxMatrix(carOrientation, carPosition + rear * (static_cast<float>(blade) * kBladeSpacing));
}

qxVector3 qxCarFlamer::BoxPosition(const qxVector3& mountStart, const qxVector3& modelCentre,
                                   const qxQuaternion& carOrientation, const qxVector3& carPosition)
{
    // Uses blade 0, so the box covers the first blade and not the ones trailing behind it.
    return modelCentre.TransformPoint(BladeMatrix(mountStart, 0, carOrientation, carPosition));
}

void qxCarFlamer::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    const qxCar* const car = GetCar();
    qxMeshInstance* const model = m_services.model != nullptr ? m_services.model->Get() : nullptr;
    // A hidden car is drawing its own light's passes, which the flames take no part in.
    if (intensity == 0.0f || car == nullptr || car->IsHiddenFromOwnLight() || model == nullptr ||
        (model->GetPassMask(render.styleId) & render.passMask) == 0)
        return;
    const int32_t alphaFader = m_services.model->GetAlphaFaderId();
    const int32_t flameTimer = m_services.model->GetFlameTimerId();
    const std::vector<qxWeaponMount>& mounts = car->GetType().flamerMounts;
    const qxQuaternion orientation = car->GetOrientation();
    const qxVector3 position = car->GetPosition();
    for (size_t i = 0; i < mounts.size(); ++i)
    {
        const float phase = i < m_phases.size() ? m_phases[i] : 0.0f;
        float alpha = intensity * 0.1f;
        for (int32_t k = 0; k < kBlades; ++k)
        {
            // Fades before the first blade too, so at full intensity blade 0 is drawn with the
            // square root of 0.1 times the fade, and each further blade multiplies by the fade
            // once more.
            alpha *= kBladeFade;
            model->SetFloat(alphaFader, std::sqrt(alpha));
            // Blade 0 always has timer 0; the others are offset by the mount's phase, so a phase
            // of 0.3 gives 0, 1.3, 2.3 and so on.
            model->SetFloat(flameTimer, k == 0 ? 0.0f : static_cast<float>(k) + phase);
            model->Render(BladeMatrix(mounts[i].start, k, orientation, position), render.pass, render.styleId);
        }
    }
}

void qxCarFlamer::OnSceneAdd()
{
    // Clears earlier boxes first, so a repeated scene add does not leave two sets in the world.
    RemoveBoxes();
    const qxCar* const car = GetCar();
    qxPhysicsWorld* const physics = m_services.physics;
    if (car == nullptr || physics == nullptr)
        return;
    qxMeshInstance* const model = m_services.model != nullptr ? m_services.model->Get() : nullptr;
    for (size_t i = 0; i < car->GetType().flamerMounts.size(); ++i)
    {
        auto box = std::make_unique<qxPhysicsBox>(qxVector3(1.0f, 1.0f, 1.0f));
        // A model without extents leaves the box at its initial size instead of collapsing it to
        // nothing.
        if (model != nullptr && model->box.halfExtents.x > 0.0f)
            box->SetHalfExtents(model->box.halfExtents);
        // A probe that pushes nothing: it meets the world's mesh and cars alike, and its contacts make no
        // joints (OnContact drops them).
        box->SetOneWay(true);
        box->SetProbe(true);
        box->SetCategoryBits(kCategory);
        box->SetCollideBits(kCollide);
        box->SetOwner(this);
        box->AddToWorld(*physics);
        // Starts disabled because it has no position yet; OnUpdate enables and places it once the
        // flame is strong enough.
        box->Disable();
        m_boxes.push_back(std::move(box));
    }
}

void qxCarFlamer::OnSceneDel()
{
    RemoveBoxes();
}

void qxCarFlamer::RemoveBoxes()
{
    for (const std::unique_ptr<qxPhysicsBox>& box : m_boxes)
    {
        // Each box leaves the physics world before clear() destroys it, so the world keeps no
        // pointer to a dead box. Calling this with no boxes does nothing.
        if (box->IsInWorld() && m_services.physics != nullptr)
            box->RemoveFromWorld(*m_services.physics);
    }
    m_boxes.clear();
}

void qxCarFlamer::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    // Every geometry of the carrying car (chassis, hull, wheels): the flames neither burn nor block it.
    const qxCar* const car = GetCar();
    // Otherwise the decision already in the message is left alone, including when there is no car.
    if (cull.other != nullptr && car != nullptr && cull.other->GetOwner(0) == car)
        cull.collide = 0;
}

void qxCarFlamer::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    // The flames push nothing.
    contact.keep = 0;
    const qxCar* const car = GetCar();
    // Geometry without an owner has nobody to receive damage. The contact was already dropped
    // above, so this return does not bring it back.
    if (contact.otherOwner == nullptr || contact.otherOwner == car)
        return;
    qxExtDamageMessage burn;
    burn.damage.attacker = car != nullptr ? car->GetHandle() : 0;
    // The amount is fixed per contact and not scaled by time, so the total damage grows with the
    // number of contacts reported.
    burn.damage.amount = kContactDamage;
    burn.damage.kind = qxDamageBurning;
    burn.hitPoint = contact.position;
    burn.hitDirection = contact.normal;
    SendExtDamageMessage(contact.otherOwner, burn, 0);
}

// The chain gun: start and stop, the spin, the bullet stream and the cases, its sounds, and drawing it.
#include "vehicles/qxCarMiniGun.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxBullet.h"
#include "effects/qxShell.h"
#include "physics/qxPhysicsBox.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarDriver.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxScriptNetwork.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.28318530718f;
constexpr float kSpinDown = 4.0f; // the spin keeps 1 - 4 dt of itself each step once the trigger is let go
constexpr float kEjectSpeed = 100.0f;
constexpr float kSensorScatter = 0.125f;
constexpr float kCaseScatter = 0.25f;
constexpr float kCaseSpin = 10.0f; // radians per second at most, about each axis
constexpr float kSpreadX = 0.025f;
constexpr float kSpreadY = 0.008333f;
constexpr float kSpreadZ = 0.025f;
constexpr float kFlashShortest = 0.025f; // seconds
constexpr float kFlashLongest = 0.075f;

// Out of the car's right side and upward, scattered by up to the amount on each axis, in the car's frame.
qxVector3 EjectDirection(float scatter)
{
    qxVector3 direction{0.5f + RandomFloat(-scatter, scatter), 1.0f + RandomFloat(-scatter, scatter),
                        RandomFloat(-scatter, scatter)};
    direction.Normalize();
    return direction;
}

// Node names are matched whatever their case: the model files write them as their makers typed them.
bool NodeNamed(const qxString& name, const char16_t* upperName)
{
    qxString upper = name;
    upper.ToUpper();
    return upper == upperName;
}
} // namespace

qxCarMiniGun::qxCarMiniGun(const qxCarMiniGunServices& services) : qxCarWeapon(services.network), m_services(services)
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxCarWeaponFire::kMessageId, OnWeaponFire);
    QX_ON_MESSAGE(OnMiniGunFire);
    QX_REGISTER_MESSAGE(qxMiniGunData::kMessageId, OnMiniGunData);
    SetHudIcon(u"Hud_ChainGun.QXT");
    if (services.video != nullptr)
    {
        m_hudTexture.reset(services.video->GetTexture(hudIcon));
        m_model = std::make_unique<qxMeshInstance>(services.video, u"Models\\Chaingun.QXM", qxString());
        if (services.params != nullptr)
            m_model->SetParent(services.params);
        m_alphaFaderId = m_model->AddParam(u"AlphaFader", 0, false);
        m_model->SetFloat(m_alphaFaderId, 0.0f);
    }
    m_start = MakeSound(u"Chain_Start.WAV");
    m_loop = MakeSound(u"Chain_Fire.WAV");
    m_end = MakeSound(u"Chain_End.WAV");
    if (services.bullets != nullptr)
        services.bullets->LoadAssets();
    if (services.shells != nullptr)
        services.shells->LoadAssets();
}

qxCarMiniGun::~qxCarMiniGun()
{
    for (qxSoundInstance* const voice : {m_start, m_loop, m_end})
    {
        if (voice != nullptr)
            m_services.audio->ReleaseVoice(voice);
    }
}

qxSoundInstance* qxCarMiniGun::MakeSound(const char16_t* name)
{
    if (m_services.audio == nullptr)
        return nullptr;
    qxSoundInstance* const voice = m_services.audio->CreateSound(name, true, false, false);
    if (voice != nullptr)
    {
        voice->Set3DDistances(kSoundNear, kSoundFar);
        m_services.audio->Volumes().effects.AddChild(voice);
    }
    return voice;
}

void qxCarMiniGun::Attach(qxCar* car, bool sameKind)
{
    if (car != nullptr)
    {
        roundsLeft = kRounds;
        firing = 0;
        deploy = 0.0f;
        barrelAngle = 0.0f;
        spin = 0.0f;
        networkTimer = 0.0f;
        spread = 1.0f;
        slowBullets = 0.005f;
        // A script that hands out chain gun after chain gun would otherwise sound the arming every time.
        if (!(sameKind && scriptFlag != 0) && m_services.audio != nullptr)
            m_services.audio->PlaySound3D(u"Chain_Active.WAV", car->GetPosition(), kArmingNear, kArmingFar,
                                          m_services.audio->Volumes().effects.GetVolume(), nullptr);
    }
    else
    {
        if (m_loop != nullptr)
            m_loop->StopAndRewind();
        // The sensor would otherwise keep the gun's use while the gun waits in its pool, and never go back to
        // its own.
        ReleaseSensor();
        firing = 0;
        spin = 0.0f;
    }
    qxCarWeapon::Attach(car, sameKind);
}

void qxCarMiniGun::Control(bool held, bool, bool, bool)
{
    const qxCar* const car = GetCar();
    if (car == nullptr || car->GetHealth() == 0.0f || roundsLeft <= 0)
        return;
    if (held)
        StartFire();
    else
        StopFire();
}

void qxCarMiniGun::StartFire()
{
    if (firing != 0)
        return;
    SendSpin(1);
    firing = 1;
}

void qxCarMiniGun::StopFire()
{
    if (firing == 0)
        return;
    SendSpin(0);
    firing = 0;
}

void qxCarMiniGun::SendSpin(uint8_t value)
{
    qxMiniGunFire record;
    record.fire = value;
    SendFire(qxMiniGunFire::kMessageId, &record.fire, 1);
}

void qxCarMiniGun::OnWeaponFire(qxMessageBytes bytes, const qxMessageContext& context)
{
    int32_t command = 0;
    if (!AcceptsFire(context.extra) || !DecodeInt32Record(bytes.data, bytes.size, command))
        return;
    // The script's order is sent as it comes, started or not: the handler plays the start once.
    const uint8_t start = command == 1 ? 1 : 0;
    SendSpin(start);
    firing = start;
}

void qxCarMiniGun::OnMiniGunFire(const qxMiniGunFire& order, const qxMessageContext& context)
{
    if (!AcceptsFire(context.extra))
        return;
    const uint8_t value = order.fire;
    if (value == 0)
    {
        firing = 0;
        return;
    }
    if (value != 1 || firing != 0)
        return;
    if (m_start != nullptr && GetCar() != nullptr)
    {
        m_start->StopAndRewind();
        m_start->Set3DPosition(GetCar()->GetPosition());
        m_start->Play(false);
    }
    firing = 1;
}

void qxCarMiniGun::OnMiniGunData(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxMiniGunData record;
    if (AcceptsFire(context.extra) && qxMiniGunData::Decode(bytes.data, bytes.size, record))
        aim = record;
}

void qxCarMiniGun::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    qxCar* const car = GetCar();
    if (car == nullptr)
        return;
    const float dt = update.seconds;
    deploy = std::min(deploy + dt, 1.0f);
    if (car->GetHealth() == 0.0f)
        firing = 0;
    const float oldSpin = spin;
    spin = firing != 0 ? spin + dt : spin * (1.0f - std::min(kSpinDown * dt, 1.0f));
    spin = std::clamp(spin, 0.0f, 1.0f);
    networkTimer -= dt;
    ShareAim();
    UpdateSounds(oldSpin);
    if (spin > kFiringSpin)
    {
        FireStream(dt);
        flashTimer -= dt;
        if (flashTimer <= 0.0f)
        {
            flash ^= 1;
            flashTimer = RandomFloat(kFlashShortest, kFlashLongest);
        }
    }
    barrelAngle = std::fmod(barrelAngle + kTwoPi * dt * spin * kBarrelTurns, kTwoPi);
    if (m_loop != nullptr)
        m_loop->Set3DPosition(car->GetPosition());
}

void qxCarMiniGun::ShareAim()
{
    const qxCarDriver* const driver = GetCar()->GetCarDriver();
    if (spin == 0.0f || driver == nullptr)
        return;
    qxMiniGunData record;
    record.aimPosition = driver->aimPosition;
    record.aimDirection = driver->aimDirection;
    qxMiniGunData::Bytes bytes = record.Encode();
    // The peers only need the aim now and then; this machine's own gun takes it every step.
    qxScriptNetwork* const network = GetNetwork();
    if (network != nullptr && network->HasServerRouter() && networkTimer < 0.0f)
    {
        network->SendToPeers(GetHandle(), qxMiniGunData::kMessageId, bytes.data(), qxMiniGunData::kWireSize);
        networkTimer = kAimSendInterval;
    }
    Handle(qxMiniGunData::kMessageId, bytes.data(), qxMiniGunData::kWireSize, 0);
}

void qxCarMiniGun::UpdateSounds(float oldSpin)
{
    // One threshold both ways (strictly above it is firing), so that each crossing starts or stops the loop
    // exactly once, even when a step lands on the threshold itself.
    const bool wasFiring = oldSpin > kFiringSpin;
    const bool isFiring = spin > kFiringSpin;
    if (!wasFiring && isFiring)
    {
        if (m_loop != nullptr)
            m_loop->Play(true);
        bulletAccumulator = 0.0f;
        shellAccumulator = 0.0f;
    }
    else if (wasFiring && !isFiring)
    {
        if (m_loop != nullptr)
            m_loop->StopAndRewind();
        if (m_end != nullptr)
        {
            m_end->StopAndRewind();
            m_end->Set3DPosition(GetCar()->GetPosition());
            m_end->Play(false);
        }
        ReleaseSensor();
    }
}

void qxCarMiniGun::FireStream(float dt)
{
    qxCar* const car = GetCar();
    const qxCarDriver* const driver = car->GetCarDriver();
    const qxCarFrame frame = qxCarFrame::FromQuaternion(car->GetOrientation());
    const qxVector3 muzzle = car->GetPosition() + frame.ToWorld(car->GetType().chainGunEnd);
    const qxVector3 gunAxis = frame.ToWorld({0.0f, 0.0f, -1.0f});

    shellAccumulator += spin * dt;
    while (shellAccumulator >= 0.0f)
    {
        ReleaseSensor();
        if (m_services.shells != nullptr)
            m_sensor =
                m_services.shells->SpawnSensor(muzzle, frame.ToWorld(EjectDirection(kSensorScatter)) * kEjectSpeed);
        shellAccumulator -= kSensorCost;
    }

    // Without a driver there is nothing to aim with: the gun only spins, and banks no shots for later.
    if (driver == nullptr)
        return;
    bulletAccumulator += spin * dt;
    // The last round ends the stream: the gun fires exactly its rounds, never one more in the same step.
    while (bulletAccumulator >= 0.0f && roundsLeft > 0)
    {
        const qxVector3 offset{RandomFloat(-kSpreadX, kSpreadX) * spread, RandomFloat(-kSpreadY, kSpreadY) * spread,
                               RandomFloat(-kSpreadZ, kSpreadZ) * spread};
        qxVector3 ray = driver->aimDirection + offset;
        ray.Normalize();
        qxVector3 trace = gunAxis + offset;
        trace.Normalize();
        if (m_services.bullets != nullptr)
            m_services.bullets->SpawnWithTrail(car->GetHandle(), aim.aimPosition, ray, muzzle, trace,
                                               slowBullets != 0.0f, 1.0f);
        const qxVector3 caseVelocity = frame.ToWorld(EjectDirection(kCaseScatter)) * kEjectSpeed;
        const qxVector3 caseSpin{RandomFloat(-kCaseSpin, kCaseSpin), RandomFloat(-kCaseSpin, kCaseSpin),
                                 RandomFloat(-kCaseSpin, kCaseSpin)};
        if (m_services.shells != nullptr)
            m_services.shells->Spawn(muzzle, qxQuaternion(), caseVelocity, caseSpin, m_sensor);
        bulletAccumulator -= kBulletCost;
        roundsLeft = std::max(roundsLeft - 1, 0);
    }
}

void qxCarMiniGun::ReleaseSensor()
{
    if (m_sensor != nullptr && m_services.shells != nullptr)
        m_services.shells->ReleaseSensor(m_sensor);
    m_sensor = nullptr;
}

float qxCarMiniGun::NextFlameAngle()
{
    // The generator of the engine's own sequence, with a state of the gun's.
    m_flameRandom = m_flameRandom * 214013u + 2531011u;
    const auto r = static_cast<float>((m_flameRandom >> 16) & 0x7fffu);
    return r * (kTwoPi / 32767.0f);
}

void qxCarMiniGun::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    const qxCar* const car = GetCar();
    if (car == nullptr || m_model == nullptr || !car->IsVisible() || car->IsHiddenFromOwnLight())
        return;
    if ((m_model->GetPassMask(render.styleId) & render.passMask) == 0)
        return;
    const qxCarType& type = car->GetType();
    const qxVector3 local = type.chainGunStart + (type.chainGunEnd - type.chainGunStart) * deploy;
    const qxCarFrame frame = qxCarFrame::FromQuaternion(car->GetOrientation());
    const qxMatrix world(car->GetOrientation(), car->GetPosition() + frame.ToWorld(local));
    for (qxMeshNode& node : m_model->nodes)
    {
        if (NodeNamed(node.name, u"VULCAN_ROTATE"))
            node.rotation.SetRotationZ(barrelAngle);
        else if (NodeNamed(node.name, u"VULCAN_FLAME"))
            node.rotation.SetRotationZ(NextFlameAngle());
    }
    m_model->SetFloat(m_alphaFaderId, spin > kFiringSpin && flash != 0 ? 1.0f : 0.0f);
    m_model->Render(world, render.pass, render.styleId);
}

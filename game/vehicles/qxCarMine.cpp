// The mine dropper: arming and dropping, the fire record and the mine it makes.
#include "vehicles/qxCarMine.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxBouncingProjectile.h"
#include "physics/qxPhysicsBox.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <algorithm>

namespace
{
// The mine leaves upward at 26 to 50 units per second, so that it clears the car's tail.
constexpr float kThrowLift = 25.0f;
// Released at once the fuse is this; a held control adds nothing, a random part up to a quarter more.
constexpr float kBaseCharge = 1.0f;
constexpr float kChargeJitter = 0.25f;
} // namespace

qxCarMine::qxCarMine(const qxCarMineServices& services) : qxCarWeapon(services.network), m_services(services)
{
    QX_REGISTER_MESSAGE(qxCarWeaponFire::kMessageId, OnWeaponFire);
    QX_REGISTER_MESSAGE(qxMineFire::kMessageId, OnMineFire);
    SetHudIcon(u"Hud_Mine.QXT");
    if (services.video != nullptr)
        m_hudTexture.reset(services.video->GetTexture(hudIcon));
}

qxCarMine::~qxCarMine() = default;

void qxCarMine::Attach(qxCar* car, bool sameKind)
{
    if (car != nullptr)
    {
        minesLeft = kMines;
        mineValue = 1.0f;
        armed = 0;
        charge = 0.0f;
        if (m_services.audio != nullptr)
            m_services.audio->PlaySound3D(u"Mine_Active.WAV", car->GetPosition(), kSoundNear, kSoundFar,
                                          m_services.audio->Volumes().effects.GetVolume(), nullptr);
    }
    qxCarWeapon::Attach(car, sameKind);
}

void qxCarMine::Control(bool, bool pressed, bool released, bool)
{
    if (minesLeft <= 0)
        return;
    if (pressed)
    {
        armed = 1;
        charge = 0.0f;
    }
    if (armed != 0 && released)
    {
        charge = std::max(charge, kBaseCharge);
        Drop(std::max(charge + RandomFloat(-kChargeJitter, kChargeJitter), kBaseCharge));
    }
}

void qxCarMine::Drop(float dropCharge)
{
    qxCar* const car = GetCar();
    if (minesLeft < 1 || car == nullptr)
        return;
    const qxCarFrame frame = qxCarFrame::FromQuaternion(car->GetOrientation());
    qxMineFire record;
    record.launchPoint = car->GetPosition() + frame.ToWorld(car->GetType().minePoint);
    // +z is the car's rear.
    const float lift = kThrowLift + RandomFloat(25.0f, 1.0f);
    record.launchVelocity = car->GetVelocity() + frame.ToWorld({0.0f, lift, kThrowSpeed});
    record.charge = dropCharge;
    qxMineFire::Bytes bytes = record.Encode();
    SendFire(qxMineFire::kMessageId, bytes.data(), qxMineFire::kWireSize);
    // Counted where the drop was decided: a peer's copy follows the host's announcement of the empty dropper.
    --minesLeft;
    armed = 0;
}

void qxCarMine::OnWeaponFire(qxMessageBytes bytes, const qxMessageContext& context)
{
    int32_t command = 0;
    if (AcceptsFire(context.extra) && DecodeInt32Record(bytes.data, bytes.size, command) && command == 1)
        Drop(kBaseCharge);
}

void qxCarMine::OnMineFire(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxMineFire record;
    qxCar* const car = GetCar();
    if (!AcceptsFire(context.extra) || car == nullptr || !qxMineFire::Decode(bytes.data, bytes.size, record))
        return;
    if (m_services.audio != nullptr)
        m_services.audio->PlaySound3D(u"MineFire.WAV", car->GetPosition(), kSoundNear, kSoundFar,
                                      m_services.audio->Volumes().effects.GetVolume(), nullptr);
    if (m_services.mines != nullptr)
        m_services.mines->Spawn(car->GetPhysicsObject(), record.launchPoint, record.launchVelocity, record.charge,
                                mineValue);
}

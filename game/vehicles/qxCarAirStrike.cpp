// The air strike weapon: its call, relayed to every machine, and the strike each machine starts from it.
#include "vehicles/qxCarAirStrike.h"

#include "audio/qxVolumeGroup.h"
#include "core/qxAudioDevice.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxAirstrike.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarDriver.h"
#include "vehicles/qxCarWeaponMessages.h"

// Each service is optional: without a video device m_hudTexture stays empty and GetHudTexture
// returns null.
qxCarAirStrike::qxCarAirStrike(const qxCarAirStrikeServices& services)
    : qxCarWeapon(services.network), m_services(services)
{
    QX_REGISTER_MESSAGE(qxCarWeaponFire::kMessageId, OnCarWeaponFire);
    QX_REGISTER_MESSAGE(qxAirStrikeFire::kMessageId, OnAirStrikeFire);
    SetHudIcon(u"Hud_Airstrike.QXT");
    if (services.video != nullptr)
        m_hudTexture.reset(services.video->GetTexture(hudIcon));
}

// Defined here because the header only forward-declares qxTexture, and the unique_ptr needs the
// complete type to delete it.
qxCarAirStrike::~qxCarAirStrike() = default;

void qxCarAirStrike::Attach(qxCar* car, bool sameKind)
{
    // Only a real car rearms the weapon; attaching null leaves called as it was.
    if (car != nullptr)
    {
        called = 0;
        if (m_services.audio != nullptr)
            m_services.audio->PlaySound3D(u"Airstrike_Active.WAV", car->GetPosition(), kSoundNear, kSoundFar,
                                          m_services.audio->Volumes().effects.GetVolume(), nullptr);
    }
    qxCarWeapon::Attach(car, sameKind);
}

void qxCarAirStrike::Control(bool, bool pressed, bool, bool)
{
    if (pressed)
        Fire();
}

void qxCarAirStrike::Fire()
{
    qxCar* const car = GetCar();
    const qxCarDriver* const driver = car != nullptr ? car->GetCarDriver() : nullptr;
    if (driver == nullptr || called != 0)
        return;
    qxAirStrikeFire record;
    // 0 means no target. With forcedTarget 0 and target 42 the record carries 42; with both 0 it
    // carries the car's own handle.
    record.target = driver->forcedTarget != 0 ? driver->forcedTarget
                    : driver->target != 0     ? driver->target
                                              : car->GetHandle();
    auto bytes = EncodeInt32Record(record.target);
    SendFire(qxAirStrikeFire::kMessageId, bytes.data(), static_cast<int32_t>(bytes.size()));
    // Set after SendFire because Fire starts no strike itself: a record handled during the send
    // must still find called at 0, or OnAirStrikeFire would drop it.
    called = 1;
}

void qxCarAirStrike::OnCarWeaponFire(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxCarWeaponFire order;
    // Only command 1 fires, and it goes through Fire, so an order is bound by the same one-strike
    // rule as a key press.
    if (AcceptsFire(context.extra) && DecodeInt32Record(bytes.data, bytes.size, order.command) && order.command == 1)
        Fire();
}

void qxCarAirStrike::OnAirStrikeFire(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxAirStrikeFire record;
    qxCar* const car = GetCar();
    // A second record for one pickup (a repeated order reaching a peer twice) would call a second strike.
    if (!AcceptsFire(context.extra) || car == nullptr || called != 0 ||
        !DecodeInt32Record(bytes.data, bytes.size, record.target))
        return;
    // Also marks the weapon spent on machines where Fire never ran, so GetAmmoFraction gives 0
    // there too.
    called = 1;
    if (m_services.audio != nullptr)
        m_services.audio->PlaySound3D(u"Airstrike_Start.WAV", car->GetPosition(), kCallNear, kCallFar,
                                      m_services.audio->Volumes().effects.GetVolume(), nullptr);
    if (m_services.airstrikes != nullptr)
        m_services.airstrikes->Spawn(car->GetHandle(), record.target);
}

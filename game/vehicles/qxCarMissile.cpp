// The homing-missile launcher: its one launch, the launch of a wrecked car, and the missile drawn on its mount.
#include "vehicles/qxCarMissile.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"

qxCarMissile::qxCarMissile(const qxCarLauncherServices& services) : qxCarLauncher(services, u"Hud_Missile.QXT")
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxMissileFire::kMessageId, OnMissileFire);
}

void qxCarMissile::Attach(qxCar* car, bool sameKind)
{
    qxCarWeapon::Attach(car, sameKind);
    // With no car, launched keeps its value and nothing plays; with one, the launcher is loaded
    // again whatever sameKind says.
    if (car == nullptr)
        return;
    launched = 0;
    PlayAtCar(u"Missile_Active.WAV", kArmingNear, kArmingFar);
}

void qxCarMissile::Control(bool, bool pressed, bool, bool)
{
    if (pressed)
        Fire();
}

void qxCarMissile::Fire()
{
    // launched becomes 1 only in OnMissileFire, once a record is accepted. Orders given before
    // that may each send a record; the first one accepted launches and the rest are dropped there.
    if (IsClient() || launched != 0)
        return;
    qxMissileFire record;
    if (!BuildRecord(record, true))
        return;
    qxLaunchFire::Bytes bytes = record.Encode();
    SendFire(qxMissileFire::kMessageId, bytes.data(), qxLaunchFire::kWireSize);
}

// Reads the car without a null test, so one must be attached; OnMissileFire checks that before it
// asks.
qxWeaponMount qxCarMissile::Mount() const
{
    const qxCarType& type = GetCar()->GetType();
    return {type.missileStart, type.missileDirection};
}

void qxCarMissile::OnUpdate()
{
    // A client waits for the host's record.
    const qxCar* const car = GetCar();
    // This stays true on each update of a wreck, so Fire is called repeatedly until launched makes
    // it return early.
    if (car != nullptr && car->GetHealth() == 0.0f && !IsClient())
        Fire();
}

void qxCarMissile::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (launched != 0)
        return;
    if (ReadyToDraw(render))
        DrawOnMount(render, Mount());
}

void qxCarMissile::OnMissileFire(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxLaunchFire record;
    // A second record for one missile (a repeated frame) launches nothing.
    if (!AcceptsFire(context.extra) || !qxLaunchFire::Decode(bytes.data, bytes.size, record) || GetCar() == nullptr ||
        launched != 0)
        return;
    PlayAtCar(u"Missile_Start.WAV", kLaunchNear, kLaunchFar);
    Launch(record, Mount());
    // From here Fire sends nothing and OnRender draws nothing on the mount, until Attach loads the
    // launcher again.
    launched = 1;
}

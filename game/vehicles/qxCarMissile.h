// The homing-missile launcher: one missile on the car type's missile mount, launched at the driver's forced
// target, else at the driver's target, else along the driver's aim line. A wrecked car lets it go.
#pragma once

#include "vehicles/qxCarLauncher.h"
#include "vehicles/qxCarWeaponPools.h"

#include <cstdint>

struct qxRenderPayload;

class qxCarMissile : public qxCarLauncher
{
    QX_DECLARE_CLASS(qxCarMissile)
    QX_DECLARE_MESSAGE_MAP(qxCarMissile, qxCarLauncher)

  public:
    explicit qxCarMissile(const qxCarLauncherServices& services);

    void Attach(qxCar* car, bool sameKind) override;
    void Control(bool held, bool pressed, bool released, bool reserved) override;
    // 0 once the missile left, else 1.
    float GetAmmoFraction() const override { return launched ? 0.0f : 1.0f; }

    // Sends the launch record (relayed to the peers when hosting). Nothing without a driver or once the
    // missile left: one pickup, one missile, however often the order comes before the car lets it go.
    void Fire() override;

    uint8_t launched = 0;

  private:
    void OnUpdate();
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnMissileFire(qxMessageBytes bytes, const qxMessageContext& context);
    qxWeaponMount Mount() const;
};

// The givers of missile launchers (the world's weapon pools): under the handle, or under a fresh one.
inline qxCarWeapon* GiveCarMissile(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag, int32_t handle)
{
    return pools.Give(qxCarMissile::kTypeId, car, scriptFlag, handle);
}
inline qxCarWeapon* GiveCarMissileNewHandle(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag)
{
    return pools.GiveNewHandle(qxCarMissile::kTypeId, car, scriptFlag);
}

// qxCarAirStrike: the car weapon that calls one air strike. The driver's forced target is bombed first, else
// its target, else the calling car itself; the strike record goes to every machine, and each machine's copy
// of the weapon starts the same strike.
#pragma once

#include "vehicles/qxCarWeapon.h"
#include "vehicles/qxCarWeaponPools.h"

#include <cstdint>
#include <memory>

class qxAirstrikePool;
class qxAudioDevice;
class qxTexture;
class qxVideoDevice;

// What the weapon is built on; every pointer may be null (no strikes, no sounds, no icon, playing alone).
struct qxCarAirStrikeServices
{
    qxScriptNetwork* network = nullptr;
    qxAirstrikePool* airstrikes = nullptr;
    qxAudioDevice* audio = nullptr;
    qxVideoDevice* video = nullptr;
};

class qxCarAirStrike : public qxCarWeapon
{
    QX_DECLARE_CLASS(qxCarAirStrike)
    QX_DECLARE_MESSAGE_MAP(qxCarAirStrike, qxCarWeapon)

  public:
    static constexpr float kSoundNear = 100.0f; // arming sound
    static constexpr float kSoundFar = 250.0f;
    static constexpr float kCallNear = 500.0f; // the call itself carries farther
    static constexpr float kCallFar = 2000.0f;

    explicit qxCarAirStrike(const qxCarAirStrikeServices& services);
    ~qxCarAirStrike() override;

    void Attach(qxCar* car, bool sameKind) override;
    void Control(bool held, bool pressed, bool released, bool reserved) override;
    float GetAmmoFraction() const override { return called != 0 ? 0.0f : 1.0f; }

    // Calls the strike on the driver's forced target, else its target, else the own car. Nothing without a
    // car or a driver, and nothing once called: one strike per pickup.
    void Fire();

    qxTexture* GetHudTexture() const { return m_hudTexture.get(); }

    uint8_t called = 0;

  private:
    void OnCarWeaponFire(qxMessageBytes bytes, const qxMessageContext& context);
    void OnAirStrikeFire(qxMessageBytes bytes, const qxMessageContext& context);

    qxCarAirStrikeServices m_services;
    std::unique_ptr<qxTexture> m_hudTexture;
};

inline qxCarWeapon* GiveCarAirStrike(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag, int32_t handle)
{
    return pools.Give(qxCarAirStrike::kTypeId, car, scriptFlag, handle);
}

inline qxCarWeapon* GiveCarAirStrikeNewHandle(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag)
{
    return pools.GiveNewHandle(qxCarAirStrike::kTypeId, car, scriptFlag);
}

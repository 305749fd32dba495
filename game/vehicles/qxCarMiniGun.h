// The chain gun: it rises out of the car, spins up while the fire control is held and then fires a stream of
// bullets and throws out spent cases. Only its start, its stop and its aim cross the network; every machine runs
// the spin, the stream and the sounds itself from them.
#pragma once

#include "vehicles/qxCarWeapon.h"
#include "vehicles/qxCarWeaponMessages.h"
#include "vehicles/qxCarWeaponPools.h"

#include <cstdint>
#include <memory>

class qxAudioDevice;
class qxBulletPool;
class qxMeshInstance;
class qxShaderParams;
class qxShellPool;
class qxShellSensor;
class qxSoundInstance;
class qxTexture;
class qxVideoDevice;
struct qxMiniGunFire;
struct qxRenderPayload;
struct qxStepPayload;

// What a chain gun uses; any may be null (no model, sounds, bullets or cases), all outlive it.
struct qxCarMiniGunServices
{
    qxScriptNetwork* network = nullptr;
    qxVideoDevice* video = nullptr;
    qxAudioDevice* audio = nullptr;
    qxShaderParams* params = nullptr; // the world's block, the model's parent
    qxBulletPool* bullets = nullptr;
    qxShellPool* shells = nullptr;
};

class qxCarMiniGun : public qxCarWeapon
{
    QX_DECLARE_CLASS(qxCarMiniGun)
    QX_DECLARE_MESSAGE_MAP(qxCarMiniGun, qxCarWeapon)

  public:
    static constexpr int32_t kRounds = 1000;
    // Spin at which the stream and the fire loop start and stop.
    static constexpr float kFiringSpin = 0.125f;
    static constexpr float kBulletCost = 0.01f;      // of the accumulator: 100 bullets a second at full spin
    static constexpr float kSensorCost = 0.25f;      // a new shell sensor 4 times a second at full spin
    static constexpr float kAimSendInterval = 0.25f; // seconds between two aim records to the peers at least
    static constexpr float kBarrelTurns = 25.0f;     // turns per second at full spin
    static constexpr float kSoundNear = 500.0f;
    static constexpr float kSoundFar = 2000.0f;
    static constexpr float kArmingNear = 100.0f;
    static constexpr float kArmingFar = 250.0f;

    explicit qxCarMiniGun(const qxCarMiniGunServices& services);
    ~qxCarMiniGun() override;

    void Attach(qxCar* car, bool sameKind) override;
    // While the car is intact and rounds are left: held starts, not held stops.
    void Control(bool held, bool pressed, bool released, bool reserved) override;
    float GetAmmoFraction() const override { return static_cast<float>(roundsLeft) * 0.001f; }

    // Send the start or the stop once (relayed when hosting); the computer drivers call them too.
    void StartFire();
    void StopFire();

    qxTexture* GetHudTexture() const { return m_hudTexture.get(); }
    qxMeshInstance* GetModel() const { return m_model.get(); }
    qxSoundInstance* GetStartSound() const { return m_start; }
    qxSoundInstance* GetFireLoop() const { return m_loop; }
    qxSoundInstance* GetEndSound() const { return m_end; }
    qxShellSensor* GetShellSensor() const { return m_sensor; }

    int32_t roundsLeft = 0;
    uint8_t firing = 0;
    float deploy = 0.0f;      // 0 down in the car .. 1 risen to the end point
    float spin = 0.0f;        // 0 .. 1 barrel speed
    float barrelAngle = 0.0f; // radians
    uint8_t flash = 0;
    float flashTimer = 0.0f; // seconds
    float bulletAccumulator = 0.0f;
    float shellAccumulator = 0.0f;
    qxMiniGunData aim;
    float networkTimer = 0.0f; // seconds
    float spread = 1.0f;
    float slowBullets = 0.005f; // non-zero: the bullets are tracers

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnWeaponFire(qxMessageBytes bytes, const qxMessageContext& context);
    void OnMiniGunFire(const qxMiniGunFire& order, const qxMessageContext& context);
    void OnMiniGunData(qxMessageBytes bytes, const qxMessageContext& context);

    void SendSpin(uint8_t value);
    void ShareAim();
    void UpdateSounds(float oldSpin);
    void FireStream(float dt);
    void ReleaseSensor();
    qxSoundInstance* MakeSound(const char16_t* name);
    // The muzzle flame's turn is drawn from a generator of the gun's own: drawing must not take numbers from
    // the simulation's sequence, or how often a machine draws would change what its guns and mines do.
    float NextFlameAngle();

    qxCarMiniGunServices m_services;
    std::unique_ptr<qxTexture> m_hudTexture;
    std::unique_ptr<qxMeshInstance> m_model;
    int32_t m_alphaFaderId = -1;
    qxSoundInstance* m_start = nullptr; // the audio device's voices, released with the gun
    qxSoundInstance* m_loop = nullptr;
    qxSoundInstance* m_end = nullptr;
    qxShellSensor* m_sensor = nullptr; // one use of it is the gun's
    uint32_t m_flameRandom = 1;
};

// The givers of the kind (Give under the handle, or under a fresh handle of the world's manager).
inline qxCarWeapon* GiveCarMiniGun(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag, int32_t handle)
{
    return pools.Give(qxCarMiniGun::kTypeId, car, scriptFlag, handle);
}
inline qxCarWeapon* GiveCarMiniGunNewHandle(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag)
{
    return pools.GiveNewHandle(qxCarMiniGun::kTypeId, car, scriptFlag);
}

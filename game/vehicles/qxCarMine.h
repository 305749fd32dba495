// The mine dropper: nine mines per pickup, one per press and release of the fire control, thrown out of the back
// of the car. The drop is decided where the control is read; the mine itself is made by the qxMineFire handler on
// every machine from the same record.
#pragma once

#include "vehicles/qxCarWeapon.h"
#include "vehicles/qxCarWeaponPools.h"

#include <cstdint>
#include <memory>

class qxAudioDevice;
class qxBouncingProjectilePool;
class qxTexture;
class qxVideoDevice;

// What a mine dropper uses; any may be null (no icon, no sounds, no mines), all outlive it.
struct qxCarMineServices
{
    qxScriptNetwork* network = nullptr;
    qxVideoDevice* video = nullptr;
    qxAudioDevice* audio = nullptr;
    qxBouncingProjectilePool* mines = nullptr;
};

class qxCarMine : public qxCarWeapon
{
    QX_DECLARE_CLASS(qxCarMine)
    QX_DECLARE_MESSAGE_MAP(qxCarMine, qxCarWeapon)

  public:
    static constexpr int32_t kMines = 9;
    static constexpr float kThrowSpeed = 150.0f; // rearward, units per second
    static constexpr float kSoundNear = 100.0f;
    static constexpr float kSoundFar = 250.0f;

    explicit qxCarMine(const qxCarMineServices& services);
    ~qxCarMine() override;

    void Attach(qxCar* car, bool sameKind) override;
    // A press arms; a release while armed drops a mine with a charge of 1.0 to 1.25.
    void Control(bool held, bool pressed, bool released, bool reserved) override;
    float GetAmmoFraction() const override { return static_cast<float>(minesLeft) * (1.0f / kMines); }

    // Throws one mine from the car's mine point (nothing when none is left). The computer drivers call it too.
    void Drop(float charge);

    qxTexture* GetHudTexture() const { return m_hudTexture.get(); }

    int32_t minesLeft = 0;
    uint8_t armed = 0;
    float charge = 0.0f;
    float mineValue = 1.0f; // handed to every mine

  private:
    void OnWeaponFire(qxMessageBytes bytes, const qxMessageContext& context);
    void OnMineFire(qxMessageBytes bytes, const qxMessageContext& context);

    qxCarMineServices m_services;
    std::unique_ptr<qxTexture> m_hudTexture;
};

// The givers of the kind (Give under the handle, or under a fresh handle of the world's manager).
inline qxCarWeapon* GiveCarMine(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag, int32_t handle)
{
    return pools.Give(qxCarMine::kTypeId, car, scriptFlag, handle);
}
inline qxCarWeapon* GiveCarMineNewHandle(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag)
{
    return pools.GiveNewHandle(qxCarMine::kTypeId, car, scriptFlag);
}

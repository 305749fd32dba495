// Rocket pods: two rockets per rocket mount of the car type, fired one at a time from the mounts in turn,
// each mount reloading for a second after its launch. A rocket homes on the driver's target, or follows the
// driver's aim line without one.
#pragma once

#include "base/qxVector3.h"
#include "vehicles/qxCarLauncher.h"
#include "vehicles/qxCarWeaponPools.h"

#include <cstdint>
#include <vector>

struct qxRenderPayload;
struct qxStepPayload;

class qxCarRocket : public qxCarLauncher
{
    QX_DECLARE_CLASS(qxCarRocket)
    QX_DECLARE_MESSAGE_MAP(qxCarRocket, qxCarLauncher)

  public:
    static constexpr int32_t kRocketsPerPod = 2;
    static constexpr float kReload = 1.0f;       // seconds a pod waits after its launch
    static constexpr float kReloadCrumb = 1e-4f; // seconds; less left is float rounding of the steps

    struct Pod
    {
        qxVector3 start;     // car model space
        qxVector3 direction; // unit, car model space
        float reload = 0.0f; // seconds left; 0: ready
    };

    explicit qxCarRocket(const qxCarLauncherServices& services);

    // With a car: a pod per rocket mount of its type, all ready and full.
    void Attach(qxCar* car, bool sameKind) override;
    void Control(bool held, bool pressed, bool released, bool reserved) override;
    // 0 for a car type without rocket mounts: such pods can never launch, so the car lets them go.
    float GetAmmoFraction() const override;

    // Sends the launch record of the next pod (relayed to the peers when hosting). Nothing without a driver,
    // without a rocket left or while that pod reloads: a launch refused where it is decided never crosses the
    // network.
    void Fire() override;

    int32_t GetRocketsLeft() const { return m_rocketsLeft; }
    int32_t GetLaunchCount() const { return m_launchCount; }
    const std::vector<Pod>& GetPods() const { return m_pods; }
    // The pods that show a rocket on the car: from the next pod on, every pod that is not reloading, as many
    // as there are rockets left.
    std::vector<size_t> GetShownPods() const;

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnRocketFire(qxMessageBytes bytes, const qxMessageContext& context);
    size_t NextPod() const;

    int32_t m_rocketsLeft = 0;
    int32_t m_launchCount = 0;
    std::vector<Pod> m_pods;
};

// The givers of rocket pods (the world's weapon pools): under the handle, or under a fresh one.
inline qxCarWeapon* GiveCarRocket(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag, int32_t handle)
{
    return pools.Give(qxCarRocket::kTypeId, car, scriptFlag, handle);
}
inline qxCarWeapon* GiveCarRocketNewHandle(qxCarWeaponPools& pools, qxCar* car, uint8_t scriptFlag)
{
    return pools.GiveNewHandle(qxCarRocket::kTypeId, car, scriptFlag);
}

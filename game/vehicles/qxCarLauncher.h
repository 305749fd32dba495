// What the rocket pods and the homing-missile launcher share: the guided projectiles' pool they launch into,
// the launch record built from the car's pose and the driver's aim, the launch itself (homing on a target,
// else along the aim line), their sounds, their HUD icon and the drawing of a projectile still on its mount.
#pragma once

#include "base/qxMatrix.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "vehicles/qxCarWeapon.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <cstdint>
#include <memory>

class qxAudioDevice;
class qxGuidedProjectilePool;
class qxTexture;
class qxVideoDevice;
struct qxRenderPayload;
struct qxWeaponMount;

// What a launcher is made with; any of them may be null (a headless test, a machine without sound).
struct qxCarLauncherServices
{
    qxScriptNetwork* network = nullptr;
    qxAudioDevice* audio = nullptr;
    qxVideoDevice* video = nullptr;
    qxGuidedProjectilePool* projectiles = nullptr;
};

class qxCarLauncher : public qxCarWeapon
{
    QX_DECLARE_CLASS(qxCarLauncher)
    QX_DECLARE_MESSAGE_MAP(qxCarLauncher, qxCarWeapon)

  public:
    static constexpr float kArmingNear = 100.0f;
    static constexpr float kArmingFar = 250.0f;
    static constexpr float kLaunchNear = 500.0f;
    static constexpr float kLaunchFar = 2000.0f;

    qxCarLauncher(const qxCarLauncherServices& services, const qxString& hudIcon);
    ~qxCarLauncher() override;

    qxTexture* GetHudTexture() const { return m_hudTexture.get(); }

    // Decides a launch and sends its record (relayed to the peers when hosting); the kinds say when it is
    // refused. The AI driver calls it directly; qxCarWeaponFire calls it whatever its command, since to a
    // launcher there is nothing to stop.
    virtual void Fire() = 0;

  protected:
    // The launch record of the car's pose and its driver's aim and target (the forced target before it when
    // asked); false without a car or a driver, who alone aims a launch.
    bool BuildRecord(qxLaunchFire& record, bool forcedTargetFirst) const;
    // The projectile from the mount of the record's car pose: homing when the record names a target, else
    // along the record's aim line. Its handle, 0 when nothing was spawned.
    int32_t Launch(const qxLaunchFire& record, const qxWeaponMount& mount) const;
    // A one-shot at the car's position at the effects volume.
    void PlayAtCar(const char16_t* name, float nearDistance, float farDistance) const;
    // A client never decides a launch: the host's record reaches it (relayed), so acting on its own as well
    // would launch twice.
    bool IsClient() const;
    // Whether the car and the pass want the projectiles drawn; the shared mesh is then ready with its
    // "AlphaFader" at 0.
    bool ReadyToDraw(const qxRenderPayload& render) const;
    // A projectile resting on the mount, in the car's pose.
    void DrawOnMount(const qxRenderPayload& render, const qxWeaponMount& mount) const;

    const qxCarLauncherServices& GetServices() const { return m_services; }

  private:
    void OnWeaponFire(qxMessageBytes bytes, const qxMessageContext& context);

    qxCarLauncherServices m_services;
    std::unique_ptr<qxTexture> m_hudTexture;
};

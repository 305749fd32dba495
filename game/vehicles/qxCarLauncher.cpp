// The launchers' shared part: launch records, launches, sounds, the HUD icon and the projectiles on their mounts.
#include "vehicles/qxCarLauncher.h"

#include "audio/qxVolumeGroup.h"
#include "core/qxAudioDevice.h"
#include "core/qxMessages.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxMissile.h"
#include "physics/qxPhysicsBox.h"
#include "render/qxMeshInstance.h"
#include "render/qxSpatial.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarDriver.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxScriptNetwork.h"

// Turns an accepted fire message into the kind's own Fire, and supplies the steps around it.
// BuildRecord fixes the car's pose, speed and aim in a record, and Launch places the projectile
// from that record, not from where the car stands now. The projectile pool also lends its mesh for
// the projectiles at rest, which DrawOnMount may draw only after ReadyToDraw has returned true.
qxCarLauncher::qxCarLauncher(const qxCarLauncherServices& services, const qxString& hudIcon)
    : qxCarWeapon(services.network), m_services(services)
{
    QX_REGISTER_MESSAGE(qxCarWeaponFire::kMessageId, OnWeaponFire);
    SetHudIcon(hudIcon);
    if (m_services.video != nullptr)
        m_hudTexture.reset(m_services.video->GetTexture(hudIcon));
}

qxCarLauncher::~qxCarLauncher() = default;

void qxCarLauncher::OnWeaponFire(qxMessageBytes bytes, const qxMessageContext& context)
{
    int32_t command = 0;
    // The command's value is not looked at, but it must decode, so a malformed message launches
    // nothing.
    if (AcceptsFire(context.extra) && DecodeInt32Record(bytes.data, bytes.size, command))
        Fire();
}

bool qxCarLauncher::BuildRecord(qxLaunchFire& record, bool forcedTargetFirst) const
{
    const qxCar* const car = GetCar();
    const qxCarDriver* const driver = car != nullptr ? car->GetCarDriver() : nullptr;
    if (driver == nullptr)
        return false;
    record.carPosition = car->GetPosition();
    record.carOrientation = car->GetOrientation();
    // A length without direction: a car reversing at 10 records 10, as one driving forward does.
    record.carSpeed = car->GetVelocity().Length();
    record.aimPosition = driver->aimPosition;
    record.aimDirection = driver->aimDirection;
    if (record.aimDirection.y < qxLaunchFire::kLowestAimY)
        record.aimDirection.y = qxLaunchFire::kLowestAimY;
    // With a forced target of 7 and a target of 3, the record gets 7 when the forced one is asked
    // for first, else 3. A forced target of 0 means none and falls back to 3.
    record.target = forcedTargetFirst && driver->forcedTarget != 0 ? driver->forcedTarget : driver->target;
    return true;
}

int32_t qxCarLauncher::Launch(const qxLaunchFire& record, const qxWeaponMount& mount) const
{
    qxGuidedProjectilePool* const pool = m_services.projectiles;
    const qxCar* const car = GetCar();
    if (pool == nullptr || car == nullptr)
        return 0;
    const qxMatrix pose(record.carOrientation, record.carPosition);
    // Directions get the rotation alone. For an unturned car at (100, 0, 0), the full pose would
    // make a mount direction of (0, 0, -1) into (100, 0, -1).
    const qxMatrix turn(record.carOrientation, qxVector3(0.0f, 0.0f, 0.0f));
    const qxVector3 start = mount.start.TransformPoint(pose);
    const qxVector3 direction = mount.direction.TransformPoint(turn);
    if (record.target != 0)
        return pool->SpawnHoming(car->GetPhysicsObject(), start, direction, record.carSpeed, record.target);
    return pool->SpawnAlongLine(car->GetPhysicsObject(), record.aimPosition, record.aimDirection, start, direction,
                                record.carSpeed);
}

void qxCarLauncher::PlayAtCar(const char16_t* name, float nearDistance, float farDistance) const
{
    const qxCar* const car = GetCar();
    if (m_services.audio != nullptr && car != nullptr)
        m_services.audio->PlaySound3D(name, car->GetPosition(), nearDistance, farDistance,
                                      m_services.audio->Volumes().effects.GetVolume(), nullptr);
}

bool qxCarLauncher::IsClient() const
{
    // Without a network this is false, so a car playing alone decides its own launches.
    return GetNetwork() != nullptr && GetNetwork()->HasClientRouter();
}

bool qxCarLauncher::ReadyToDraw(const qxRenderPayload& render) const
{
    const qxCar* const car = GetCar();
    qxMeshInstance* const mesh = m_services.projectiles != nullptr ? m_services.projectiles->GetMesh() : nullptr;
    // The car is hidden while its own headlight pass draws; its mounted projectiles must be left
    // out too, or they would shadow that light.
    if (car == nullptr || mesh == nullptr || !car->IsVisible() || car->IsHiddenFromOwnLight() ||
        (mesh->GetPassMask(render.styleId) & render.passMask) == 0)
        return false;
    // The mesh is shared with the flying projectiles, which draw it with 1.
    mesh->SetFloat(m_services.projectiles->GetAlphaFaderId(), 0.0f);
    return true;
}

void qxCarLauncher::DrawOnMount(const qxRenderPayload& render, const qxWeaponMount& mount) const
{
    const qxCar* const car = GetCar();
    // The left matrix applies first: the mesh is turned and moved onto the mount in the car's
    // frame, then carried into the world by the car's present pose.
    const qxMatrix onMount(BuildRotationFromForwardWorldUp(mount.direction), mount.start);
    m_services.projectiles->GetMesh()->Render(onMount * qxMatrix(car->GetOrientation(), car->GetPosition()),
                                              render.pass, render.styleId);
}

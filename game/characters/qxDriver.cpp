// qxDriver: binding a player and a camera, placing the car.
#include "characters/qxDriver.h"

#include "characters/qxCharacter.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "effects/qxGameMessages.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxEntityCamera.h"

#include <memory>

// Reaches everything through the player: car and character are asked of the player found by its
// handle, so binding a player gives the driver both. SetPlayer and Attach write the links back
// into the bound objects. Register repeats the player's link, because a driver bound before
// registration had no handle to pass on yet.
qxDriver::qxDriver()
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
}

void qxDriver::OnGameReset()
{
    OnDestroy();
}

void qxDriver::MakeOwnPlayer(qxEntityManager& manager)
{
    qxPlayer* const player = manager.Add(std::make_unique<qxPlayer>());
    m_playerManager = &manager;
    SetPlayer(player);
}

void qxDriver::OnDestroy()
{
    Destroy();
}

// The driver's own manager comes first; the one kept by MakeOwnPlayer serves only while the driver
// is unregistered, so that SetCar already finds the player then.
qxEntityManager* qxDriver::PlayerManager() const
{
    qxEntityManager* const manager = GetManager();
    return manager != nullptr ? manager : m_playerManager;
}

qxPlayer* qxDriver::GetPlayer() const
{
    qxEntityManager* const manager = PlayerManager();
    if (manager == nullptr || m_playerHandle == 0)
        return nullptr;
    return manager->Find<qxPlayer>(m_playerHandle);
}

qxCarOwner* qxDriver::GetBoundOwner() const
{
    return GetPlayer();
}

void qxDriver::LeaveGame()
{
    // SetCar has to look the player up through the manager, so it runs before the driver's end.
    SetCar(nullptr);
    Destroy();
}

// Uses the driver's own manager alone, so unlike the player, a camera is not found before the
// driver is registered.
qxEntityCamera* qxDriver::GetCamera() const
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr || m_cameraHandle == 0)
        return nullptr;
    return manager->Find<qxEntityCamera>(m_cameraHandle);
}

qxCar* qxDriver::GetCar() const
{
    const qxPlayer* const player = GetPlayer();
    return player != nullptr ? player->GetCar() : nullptr;
}

qxCharacter* qxDriver::GetCharacter() const
{
    const qxPlayer* const player = GetPlayer();
    return player != nullptr ? player->GetCharacter() : nullptr;
}

void qxDriver::LinkPlayer(qxPlayer& player)
{
    player.driverHandle = GetHandle();
    // The car's owner is the player, not the driver: it gets the player's handle.
    if (qxCar* const car = player.GetCar())
        car->SetOwnerHandle(player.GetHandle());
}

void qxDriver::SetPlayer(qxPlayer* player)
{
    m_playerHandle = player != nullptr ? player->GetHandle() : 0;
    if (player == nullptr)
        return;
    LinkPlayer(*player);
    player->inCar = player->GetCar() != nullptr ? 1 : 0;
    if (qxCharacter* const character = player->GetCharacter())
        character->playerHandle = player->GetHandle();
}

// SetPlayer must come first, since GetCharacter below goes through the player just bound. A null
// player therefore also means that no character is updated.
void qxDriver::Attach(qxPlayer* player, qxEntityCamera* camera)
{
    SetPlayer(player);
    m_cameraHandle = camera != nullptr ? camera->GetHandle() : 0;
    if (camera != nullptr)
    {
        camera->target = player != nullptr ? player->GetHandle() : 0;
        if (camera->view != kCamModeFree)
            camera->view = 0;
    }
    if (qxCharacter* const character = GetCharacter())
    {
        character->driverHandle = GetHandle();
        character->playerHandle = player != nullptr ? player->GetHandle() : 0;
        character->cameraHandle = camera != nullptr ? camera->GetHandle() : 0;
    }
}

void qxDriver::SetCar(qxCar* car)
{
    qxPlayer* const player = GetPlayer();
    if (player == nullptr)
        return;
    // The old car lets go before the player's car handle changes, as it can no longer be reached
    // through the player afterwards. Passing the current car again releases its controls too.
    if (qxCar* const old = player->GetCar())
        old->ReleaseControls();
    player->SetCar(car != nullptr ? car->GetHandle() : 0);
    if (car != nullptr)
        car->SetOwnerHandle(player->GetHandle());
}

void qxDriver::SetCharacter(qxCharacter* character)
{
    if (qxPlayer* const player = GetPlayer())
        player->SetCharacter(character != nullptr ? character->GetHandle() : 0);
}

qxDriver* qxDriver::Register(qxEntityManager& manager, std::unique_ptr<qxDriver> driver, int32_t handle)
{
    qxDriver* const added = manager.Add(std::move(driver), handle);
    if (added == nullptr)
        return nullptr;
    if (qxPlayer* const player = added->GetPlayer())
        added->LinkPlayer(*player);
    return added;
}

void qxDriver::PlaceCar(const qxVector3& position, const qxQuaternion& orientation)
{
    if (qxCar* const car = GetCar())
        car->SetPlacement(position, orientation, {0.0f, 0.0f, 0.0f});
}

// qxDriver: the brain that controls a qxPlayer and through it a car. The base binds a player (and, for the
// local player, the follow camera), places the player's car and carries the aim data the car's weapons read;
// the human, AI, race, remote and traffic drivers derive from it, and cars made for network players get a
// plain one.
//
// The player and the camera are entities others own: the driver keeps their handles and looks them up at
// each use, so a player or camera that is gone is simply not found.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "vehicles/qxCarDriver.h"

#include <cstdint>
#include <memory>

class qxCar;
class qxCharacter;
class qxEntityCamera;
class qxEntityManager;
class qxPlayer;

class qxDriver : public qxTypedObject, public qxMessageReceiver, public qxCarDriver
{
    QX_DECLARE_CLASS(qxDriver)
    QX_DECLARE_MESSAGE_MAP(qxDriver, qxMessageReceiver)

  public:
    qxDriver();

    // The driver's end on qxGameReset: it destroys itself (deferred while its manager dispatches).
    virtual void OnDestroy();
    // The player's car at rest at the pose (car-local velocity 0). Nothing without a car.
    virtual void PlaceCar(const qxVector3& position, const qxQuaternion& orientation);
    // The screen flash of a driver that has a screen; nothing here.
    virtual void Flash(float) {}
    virtual void Enable() { enabled = 1; }
    virtual void Disable() { enabled = 0; }

    // Binds the player: its driver handle, its in-car flag (whether it has a car), and the player links of
    // its car and character. Null unbinds the driver alone.
    void SetPlayer(qxPlayer* player);
    // SetPlayer, and the camera follows the player: its target is the player, its mode 0 unless it is the
    // free camera; the character learns its driver, player and camera.
    void Attach(qxPlayer* player, qxEntityCamera* camera);
    // The current car's controls are released, then the player takes the new car (null for none).
    void SetCar(qxCar* car);
    void SetCharacter(qxCharacter* character);
    // Into the manager under the handle (a new one for 0), which owns the driver from then on; then the
    // player's driver handle and the car's owner follow. Null, with the driver deleted, when the handle is
    // refused (a peer's stale or crafted one): nothing is linked.
    static qxDriver* Register(qxEntityManager& manager, std::unique_ptr<qxDriver> driver, int32_t handle);

    // Null when none (or gone).
    qxPlayer* GetPlayer() const;
    qxEntityCamera* GetCamera() const;
    qxCar* GetCar() const;
    qxCharacter* GetCharacter() const;
    int32_t GetPlayerHandle() const { return m_playerHandle; }

    // The bound player; the car's end of a player who left: SetCar(nullptr), then the driver's end.
    qxCarOwner* GetBoundOwner() const override;
    void LeaveGame() override;

    // The aim and the enabled flag are the car driver's (vehicles/qxCarDriver.h).
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;

  protected:
    // The computer drivers make their own player before they are registered themselves (their Start does
    // that, after SetCar): the player joins the manager, which owns it from then on (a game reset ends it), and
    // is looked up there until then.
    void MakeOwnPlayer(qxEntityManager& manager);

  private:
    void OnGameReset();
    qxEntityManager* PlayerManager() const;
    // The player's driver handle and the car's owner, once the driver has a handle.
    void LinkPlayer(qxPlayer& player);

    int32_t m_playerHandle = 0;
    int32_t m_cameraHandle = 0;
    qxEntityManager* m_playerManager = nullptr;
};

// qxPlayer: a controlling party in the game world (the local player, or the private player of an AI, race,
// remote or traffic driver). It is the stable identity behind a body that changes: it owns at most one car
// and one character on foot, knows which of the two it is using and which driver controls it, and forwards
// the camera, orientation, target and geometry questions to the body in use. Mission objects listen to the
// player to hear when that body dies.
//
// Bodies and driver are kept by handle and looked up in the player's own entity manager at each use, so a
// body that is gone is simply not found.
#pragma once

#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "vehicles/qxCarDriver.h"

#include <array>
#include <cstdint>
#include <vector>

class qxCar;
class qxCharacter;
class qxDriver;
struct qxAddEntityListener;
struct qxCamMode;
struct qxCamModeOverride;
struct qxCamOrientation;
struct qxDelEntityListener;
struct qxEntityKilled;
struct qxGetGeometry;
struct qxOrientation;
struct qxTargetMessage;

class qxPlayer : public qxTypedObject, public qxMessageReceiver, public qxCarOwner
{
    QX_DECLARE_CLASS(qxPlayer)
    QX_DECLARE_MESSAGE_MAP(qxPlayer, qxMessageReceiver)

  public:
    qxPlayer();

    // Null when the handle is 0, the player is not registered or the handle names no car / character.
    qxCar* GetCar() const;
    qxCharacter* GetCharacter() const;
    // The driver bound to the player; null when none, or when the handle names something that is not a driver.
    qxDriver* GetDriver() const;
    // What its car asks of it: the driver, the driver's handle, and its end when it leaves the game with the car
    // under the handle (it lets go of that car first).
    qxCarDriver* GetCarDriver() const override;
    int32_t GetDriverHandle() const override { return driverHandle; }
    void LeaveGame(int32_t car) override;
    // The body in use has no health left. A body in use that is gone counts as dead: nothing is left to drive.
    bool IsDead() const;
    // The body in use: the car's handle in a car, else the character's.
    int32_t GetActiveHandle() const { return inCar != 0 ? carHandle : characterHandle; }

    // The player leaves the old body's listeners and joins the new one's; 0 clears.
    void SetCharacter(int32_t handle);
    void SetCar(int32_t handle);

    const std::vector<int32_t>& GetListeners() const { return m_listeners; }

    qxString name;
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t characterHandle = 0;
    int32_t carHandle = 0;
    // Written by the driver that binds itself. Starts at 0 so that an unbound player never names an entity.
    int32_t driverHandle = 0;
    // 1: the car is the body in use; 0: the character is.
    uint8_t inCar = 1;

  private:
    void OnGameReset();
    void OnSceneAdd();
    void OnSceneDel();
    // The camera, orientation, target and geometry questions, passed to the body in use as they came.
    template <typename Record> void Forward(Record& record, const qxMessageContext& context);
    void OnCamOrientation(qxCamOrientation& answer, const qxMessageContext& context);
    void OnOrientation(qxOrientation& answer, const qxMessageContext& context);
    void OnTarget(qxTargetMessage& answer, const qxMessageContext& context);
    void OnGetGeometry(qxGetGeometry& query, const qxMessageContext& context);
    void OnCamModeOverride(qxCamModeOverride& answer, const qxMessageContext& context);
    void OnCamMode(qxCamMode& view, const qxMessageContext& context);
    void OnAddListener(const qxAddEntityListener& listener, const qxMessageContext& context);
    void OnDelListener(const qxDelEntityListener& listener, const qxMessageContext& context);
    void OnEntityKilled(qxEntityKilled& killed, const qxMessageContext& context);
    // The listener message to the body under the handle, naming this player.
    void SendListener(int32_t body, int32_t messageId);

    std::vector<int32_t> m_listeners;
};

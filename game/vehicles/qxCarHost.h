// What a car asks, as it goes, of the game session it plays in: the camera that follows the play, the human
// players and their records, the player's car-light option, the screen's motion blur. The answers change as
// games start and end, so the car asks each time instead of keeping them. The session implements it.
#pragma once

#include "base/qxMath.h"

#include <cstdint>

class qxCar;
class qxEntityCamera;
class qxSpriteBatch;
class qxViewRay;

class qxCarHost
{
  public:
    virtual ~qxCarHost() = default;

    // The camera entity; null while there is none.
    virtual qxEntityCamera* GetCamera() const = 0;
    // The shared ray, aimed at the city and the named objects as they stand now.
    virtual qxViewRay* GetViewRay() = 0;
    // The engine's sprite batch; null while there is none.
    virtual qxSpriteBatch* GetSpriteBatch() const = 0;

    // Within the distance of a human player's focus; true without a game (a car alone is always seen).
    virtual bool IsNearHumanPlayer(const qxVector3& point, float distance) const = 0;
    // The local player's car; null without a game, a local player or a car.
    virtual const qxCar* GetLocalPlayerCar() const = 0;
    // The human players' records of the car under the handle follow it to the pose given; nothing without a
    // game.
    virtual void MoveHumanPlayers(int32_t carHandle, const qxVector3& position, const qxQuaternion& orientation) = 0;
    // The human players' records of the car under the handle go (its player left); nothing without a game.
    virtual void ForgetHumanPlayers(int32_t carHandle) = 0;

    // The player's car-light option (the front end's setting).
    virtual int32_t GetCarLightOption() const = 0;
    // The boost's motion blur: the amount now, and a new one (1.0 off).
    virtual float GetMotionBlurAmount() const = 0;
    virtual void SetMotionBlur(float amount) = 0;
};

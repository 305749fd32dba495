// Stand-in for the character on foot, until the characters are built: the state the player and the drivers
// read and write (health, the present flag, the movement input and aim values, the links to its player,
// driver and camera). It has no body, no model and no behaviour of its own.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>

class qxDriver;
class qxEntityCamera;
class qxPlayer;

class qxCharacter : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCharacter)
    QX_DECLARE_MESSAGE_MAP(qxCharacter, qxMessageReceiver)

  public:
    qxCharacter() = default;

    // No walking, turning or strafing this step.
    void SetZeroMovement() { moveForward = moveSide = turn = 0.0f; }

    float health = 100.0f;
    float maxHealth = 100.0f;
    // 0: hidden (sitting in a car).
    uint8_t present = 1;
    float moveForward = 0.0f;
    float moveSide = 0.0f;
    float turn = 0.0f;
    float aimYaw = 0.0f;
    float aimPitch = 0.0f;
    uint8_t aiming = 0;
    qxPlayer* player = nullptr;
    qxDriver* driver = nullptr;
    qxEntityCamera* camera = nullptr;
};

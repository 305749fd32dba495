// The three questions the follow camera asks its target every step, and the camera modes it asks them in:
// where the target is and which way it heads (qxCamOrientation), whether it wants another mode
// (qxCamModeOverride) and how it wants to be viewed (qxCamMode, the view record that camera files store).
// All three are in-process records: the camera and its target are on one machine.
#pragma once

#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cstdint>

class qxEntityCamera;

// Modes 0-3 are the target's own views 1 to 4.
inline constexpr int32_t kCamModeView1 = 0;
inline constexpr int32_t kCamModeView4 = 3;
inline constexpr int32_t kCamModeViewCount = 4;
// The camera stays where it is and turns to the target (a wreck, the end of a race).
inline constexpr int32_t kCamModeLookFromHere = 9;
// The camera's own view records replace the target's while views are being edited.
inline constexpr int32_t kCamModeOwnView1 = 10;
inline constexpr int32_t kCamModeOwnView2 = 11;
inline constexpr int32_t kCamModeScripted = 13;
// A debug mode of the game world, followed like the target's views.
inline constexpr int32_t kCamModeDebug = 15;
// The debug free camera holds its saved pose.
inline constexpr int32_t kCamModeFree = 16;

// The view record. Offsets are in the target's heading frame (x right, y up, +z behind the target).
struct qxCamMode
{
    static constexpr int32_t kMessageId = HashName("qxCamMode");

    // Eye and look at the target, rotation identity, collide set. The sender fills the camera and the mode,
    // the answerer or a file the rest; they start at zero here only so that no field is ever undefined.
    qxCamMode();

    qxEntityCamera* camera = nullptr;
    int32_t mode = 0;
    qxVector3 eyeOffset{0.0f, 0.0f, 0.0f};
    // Kept in files and edited by the view editor; the follow camera does not use it.
    qxQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    qxVector3 lookOffset{0.0f, 0.0f, 0.0f};
    float fieldOfView = 0.0f; // radians
    // 0: the target is not drawn while it is the render camera's target (an in-car view).
    uint8_t viewCar = 0;
    // 1: the eye is fixed rigidly to the target; 0: it follows with smoothing.
    uint8_t attached = 0;
    // 1: a ray test keeps the eye in front of the world geometry.
    uint8_t collide = 1;
};
static_assert(sizeof(qxCamMode) == 64);

// The mode the camera is in; the target may write another (a wreck answers 9 unless the mode is 13).
struct qxCamModeOverride
{
    static constexpr int32_t kMessageId = HashName("qxCamModeOverride");

    explicit qxCamModeOverride(int32_t mode);

    int32_t mode = 0;
};
static_assert(sizeof(qxCamModeOverride) == 4);

// The target fills what it knows and answers non-zero; a target that does not answer is not followed.
struct qxCamOrientation
{
    static constexpr int32_t kMessageId = HashName("qxCamOrientation");

    explicit qxCamOrientation(int32_t mode);

    int32_t mode = 0; // the camera's current mode (input)
    qxVector3 targetPosition{0.0f, 0.0f, 0.0f};
    // Attached views take their view direction from it.
    qxQuaternion targetOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    // The frame in which the view's eye and look offsets are given.
    qxQuaternion heading{0.0f, 0.0f, 0.0f, 1.0f};
    qxVector3 velocity{0.0f, 0.0f, 0.0f}; // units per second
    // Applied after the look rotation.
    qxQuaternion extraRotation{0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(qxCamOrientation) == 76);

// The game world's input after its pause and Esc keys: the developer keys of the test switch, the mouse look
// of the camera views, the free camera and the map camera, and the world images the developer keys write.
#pragma once

#include "base/qxPoint.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cstdint>

struct qxCamMode;
class qxGameWorld;
class qxInputDevice;
struct qxBox;

// Input codes of the developer keys and the camera views (keyboard codes are scan codes).
namespace qxGameKeys
{
inline constexpr int32_t kMinus = 12;
inline constexpr int32_t kEquals = 13;
inline constexpr int32_t kBackspace = 14;
inline constexpr int32_t kW = 17;
inline constexpr int32_t kT = 20;
inline constexpr int32_t kI = 23;
inline constexpr int32_t kEnter = 28;
inline constexpr int32_t kA = 30;
inline constexpr int32_t kS = 31;
inline constexpr int32_t kD = 32;
inline constexpr int32_t kLeftShift = 42;
inline constexpr int32_t kM = 50;
inline constexpr int32_t kRightShift = 54;
inline constexpr int32_t kF1 = 59;
inline constexpr int32_t kPad8 = 72;
inline constexpr int32_t kPadMinus = 74;
inline constexpr int32_t kPad4 = 75;
inline constexpr int32_t kPad6 = 77;
inline constexpr int32_t kPadPlus = 78;
inline constexpr int32_t kPad1 = 79;
inline constexpr int32_t kPad2 = 80;
inline constexpr int32_t kPad0 = 82;
inline constexpr int32_t kPageUp = 201;
inline constexpr int32_t kPageDown = 209;
inline constexpr int32_t kInsert = 210;
} // namespace qxGameKeys

// The view record the camera-view keys edit: the camera's own for views 10 and 11, else (with the view editor
// on, views 0 to 9) the player's car type's record of that view, null where the type has none.
qxCamMode* FindEditedView(qxGameWorld& world);

// Key I: the local player's car goes to its first checkpoint; nothing on foot, without a checkpoint, or when
// the checkpoint is gone (the car would land at the origin).
void TeleportToFirstCheckpoint(qxGameWorld& world);

// The pose of a thing set down on the ground of the normal (unit), seen from a camera with those view and picture-up
// directions: its up axis is the normal, its forward axis (-z, as a camera's) the camera's heading along the
// ground (the picture's up when the camera looks straight along the normal).
qxQuaternion StandingOn(const qxVector3& normal, const qxVector3& viewDirection, const qxVector3& viewUp);

// The mission editor's pose keys, while it shows a mission: Backspace held drops the nodes selected in the editor
// onto the ground below the free camera, Equals held gives them the free camera's own pose; Insert held marks the
// pose as an action's second one (and lets the drop land on the world's objects too). The number of nodes sent
// the pose this step.
int32_t SendEditorPoses(qxGameWorld& world, qxInputDevice& input);

// Everything after Esc in one input step of t seconds.
void RunViewInput(qxGameWorld& world, qxInputDevice& input, float t);

// The size of the world map image: 2048 along the world's longer axis, the other in proportion (truncated).
qxIntPoint WorldMapImageSize(const qxBox& bounds);
// The orientation of a camera looking straight down with +z up and +x right in its picture.
qxQuaternion LookingDown();
// Draws the world from above into a render target and writes it as "GeneratedMap.TGA" (the map, on blue) or
// "GeneratedShadow.TGA" (2048 x 2048, on white). False, with a log line, when nothing was written.
bool GenerateWorldImage(qxGameWorld& world, bool shadow);

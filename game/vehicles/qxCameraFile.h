// Camera files (.CAM): one view record each, written by the view editor's save command and read when a car
// type or a character loads. The layout is 53 bytes, little-endian:
//   0 "QX2" | 3 int32 version (2; read and ignored) | 7 eye offset | 19 rotation x, y, z, w | 35 look offset |
//   47 field of view (radians) | 51 view-car byte | 52 attached byte
// The collide flag is not stored: every view read from a file has it set.
#pragma once

#include "vehicles/qxCamMode.h"

#include "base/qxString.h"

#include <cstdint>

class qxStream;
class qxWriter;

inline constexpr int32_t kCameraFileSize = 53;
inline constexpr int32_t kCameraFileVersion = 2;

// Eye and look at the target, no rotation, 75 degrees, target drawn, smoothed, collide.
qxCamMode DefaultCameraView();

// A view from a file of exactly kCameraFileSize bytes that starts with "QX2" and holds finite numbers; false
// (and `view` untouched) for anything else, so a truncated file is never read past its end.
bool ReadCameraFile(qxStream& in, qxCamMode& view);
void WriteCameraFile(qxWriter& out, const qxCamMode& view);

// The view of the named file through the file sources; a missing or invalid file gives the default view and,
// with `report`, the console line "<name> is missing!".
qxCamMode LoadCameraFile(const qxString& name, bool report);
// False when the file cannot be created (the writer has said so).
bool SaveCameraFile(const qxString& name, const qxCamMode& view);

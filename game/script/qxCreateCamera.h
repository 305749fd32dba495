// qxCreateCamera: takes over the game camera for cut scenes and fly-bys: moves it from pose A to pose B
// and blends the field of view, each blend with optional smooth start and end.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxCreateCamera : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateCamera)

  public:
    // 75 degrees, in radians.
    static constexpr float kDefaultFov = 1.3089969f;

    explicit qxCreateCamera(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // A trigger whose last reported entity the camera looks at
    int32_t lookAtTrigger = 0;
    // The camera mode to set (13: scripted)
    int32_t cameraMode = 13;
    // Pose and field of view (radians) at the start and at the end of the move.
    qxVector3 posA;
    qxQuaternion rotA;
    float fovA = kDefaultFov;
    qxVector3 posB;
    qxQuaternion rotB;
    float fovB = kDefaultFov;
    // The blends' lengths in seconds.
    float posBlend = 5.0f;
    float rotBlend = 5.0f;
    float fovBlend = 5.0f;
    // Whether each blend starts and ends smoothly (int32 used as booleans).
    int32_t smoothStartPos = 0;
    int32_t smoothStartRot = 0;
    int32_t smoothStartFov = 0;
    int32_t smoothEndPos = 0;
    int32_t smoothEndRot = 0;
    int32_t smoothEndFov = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};

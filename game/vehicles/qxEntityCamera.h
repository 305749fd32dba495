// Stand-in for the vehicles' camera entity, until the cameras are built: the game's follow camera is a camera
// (first, so a camera pointer in a message can be compared with it) that is also an entity. It does not
// follow anything yet: its Update only rebuilds the matrices.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "render/qxCamera.h"

#include <cstdint>

class qxEntityCamera : public qxCamera, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxEntityCamera)
    QX_DECLARE_MESSAGE_MAP(qxEntityCamera, qxMessageReceiver)

  public:
    qxEntityCamera() { SetFar(12000.0f); }

    // View number: 0-9 car views, 10-11 own views, 15 map camera, 16 free camera.
    int32_t view = 0;
    // 1 for the game's camera.
    uint8_t mainCamera = 0;
};

// Stand-in for the vehicles' camera entity, until the cameras are built: the game's follow camera is a camera
// (first, so a camera pointer in a message can be compared with it) that is also an entity. It does not
// follow anything yet: its Update takes the free camera's pose in the free view and rebuilds the matrices.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "render/qxCamera.h"
#include "vehicles/qxCamMode.h"

#include <cstdint>

class qxEntityCamera : public qxCamera, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxEntityCamera)
    QX_DECLARE_MESSAGE_MAP(qxEntityCamera, qxMessageReceiver)

  public:
    qxEntityCamera()
    {
        SetFar(12000.0f);
        ownView.fieldOfView = 75.0f * 3.14159265f / 180.0f;
    }

    void Update() override
    {
        if (view == kCamModeFree)
        {
            frustum.position = freePosition;
            orientation = freeOrientation;
        }
        qxCamera::Update();
    }

    // View number: 0-9 car views, 10-11 own views, 15 map camera, 16 free camera.
    int32_t view = 0;
    // 1 for the game's camera.
    uint8_t mainCamera = 0;
    // The handle of the entity the camera follows (a player), 0 for none; and whether it looks back.
    int32_t target = 0;
    uint8_t lookBack = 0;
    // The record of the camera's own views (10 and 11).
    qxCamMode ownView;
    // The free camera's pose.
    qxVector3 freePosition{0.0f, 0.0f, 0.0f};
    qxQuaternion freeOrientation{0.0f, 0.0f, 0.0f, 1.0f};
};

// Stand-in for the car light, until car rendering and lights are built: the entity a car with its spotlight
// flag makes when it enters the scene and destroys when it leaves.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

class qxCar;

class qxCarLight : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCarLight)
    QX_DECLARE_MESSAGE_MAP(qxCarLight, qxMessageReceiver)

  public:
    explicit qxCarLight(qxCar& car) : car(car) {}

    qxCar& car;
};

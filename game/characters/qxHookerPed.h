// Stand-in for the characters' hooker, until pedestrians are built: a pedestrian of a type that stands
// between the two points of a "HOOKER" spot. She keeps her type and points and joins the scene; she does not
// walk, animate or draw yet.
#pragma once

#include "base/qxVector3.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

class qxPedType;

class qxHookerPed : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxHookerPed)
    QX_DECLARE_MESSAGE_MAP(qxHookerPed, qxMessageReceiver)

  public:
    explicit qxHookerPed(qxPedType* type_) : type(type_) {}

    // Keeps the two ends of her path and adds her to the scene.
    void Place(qxEntityManager& scene, const qxVector3& a, const qxVector3& b)
    {
        endA = a;
        endB = b;
        scene.AddObject(this);
    }

    qxPedType* type;
    qxVector3 endA;
    qxVector3 endB;
};

// qxCar::DamageObject: a door or flap of the car's shown body model. It swings on its hinge as the car
// brakes and turns, loses health each time it slams against a stop, and comes off when it has none left: it
// then falls away under gravity, drawn where it fell. Doors carry a physics box, a one-way probe that only
// feeds their swing; a door that came off has its box disabled, since it would otherwise go on probing the
// world every step to no purpose.
#pragma once

#include "base/qxMatrix3.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "render/qxMeshData.h"
#include "vehicles/qxCar.h"

#include <cstdint>
#include <memory>

class qxPhysicsBox;
struct qxContactPayload;

class qxCar::DamageObject : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCar::DamageObject)
    QX_DECLARE_MESSAGE_MAP(qxCar::DamageObject, qxMessageReceiver)

  public:
    static constexpr float kDoorHealth = 2.0f;
    static constexpr float kFlapHealth = 0.5f;
    // Units per second squared: a loose part falls at the world's gravity.
    static constexpr float kFall = 98.1f;
    static constexpr uint32_t kBoxCategory = 0x10;
    static constexpr uint32_t kBoxCollide = 1;

    // A part for the node of the model, attached and at rest; limits from the node's side of the body.
    DamageObject(qxCar& car, int32_t nodeIndex, const qxMeshNode& node, bool door);
    ~DamageObject() override;

    // One step of swinging under the car's deceleration (drift frame), or of falling once detached.
    void Swing(float dt, const qxVector3& deceleration);
    bool IsDetached() const { return health <= 0.0f; }

    qxCar* car;
    int32_t nodeIndex;
    qxVector3 position;
    qxQuaternion orientation;
    qxVector3 velocity;
    qxMatrix3 restRotation;
    qxVector3 hingeAxis;
    float angle = 0.0f;
    float swingSpeed = 0.0f;
    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    float restAngle = 0.0f;
    uint8_t door;
    float health;
    std::unique_ptr<qxPhysicsBox> box;

  private:
    // A door's box touched something: the blow pushes the door about its hinge.
    void OnContact(const qxContactPayload& contact, const qxMessageContext& context);
};

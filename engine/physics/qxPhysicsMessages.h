// The messages the physics layer sends to the owners of geometries: before a pair is tested, when it
// touches, for each contact point and touched triangle, and after the step with the forces of the contact
// joints. The payloads stay inside the process. Every delivery goes through SendPhysicsMessage.
#pragma once

#include "base/qxHash.h"
#include "base/qxVector3.h"

#include <cstdint>

class qxMessageReceiver;
class qxPhysicsObject;
class qxRigidBody;
class qxContactJoint;

inline constexpr int32_t qxCollisionCull = HashName("qxCollisionCull");
inline constexpr int32_t qxCollision = HashName("qxCollision");
inline constexpr int32_t qxContact = HashName("qxContact");
inline constexpr int32_t qxTriangleContact = HashName("qxTriangleContact");
inline constexpr int32_t qxPhysicsForce = HashName("qxPhysicsForce");

// Clearing collide skips the pair before it is tested.
struct qxCollisionCullPayload
{
    qxPhysicsObject* self = nullptr;
    qxPhysicsObject* other = nullptr;
    uint8_t collide = 1;
};

// Clearing keep drops every contact of the pair.
struct qxCollisionPayload
{
    qxPhysicsObject* self = nullptr;
    qxPhysicsObject* other = nullptr;
    uint8_t keep = 1;
};

// One side's wishes for a contact's surface; the two sides are mixed into the contact joint.
struct qxContactSurface
{
    qxVector3 frictionDirection; // (0, 0, 0): none
    float mu = 100.0f;
    float mu2 = 100.0f; // kept for the owners' use; the joint never uses a second coefficient
    float slip1 = 0.0f;
    float slip2 = 0.0f;
    float softErp = 0.0f;
    float softCfm = 0.0f;
    float bounce = 0.0f;
    float bounceVelocity = 0.0f;
};

// One contact point offered to one side, who may move it, change its surface, restrict the bodies it acts
// on or drop it.
struct qxContactPayload
{
    qxPhysicsObject* self = nullptr;
    qxPhysicsObject* other = nullptr;
    qxRigidBody* selfBody = nullptr; // null for a static geometry
    qxRigidBody* otherBody = nullptr;
    qxMessageReceiver* selfOwner = nullptr;
    qxMessageReceiver* otherOwner = nullptr;
    qxVector3 position;
    qxVector3 normal; // seen from self
    float depth = 0.0f;
    uint8_t keep = 1;
    uint8_t continueContacts = 1; // 0 with keep 0: the pair's remaining contacts are not examined
    int32_t ignoreMyBody = 0;     // only the value 1 has an effect
    uint8_t myBodyOnly = 0;
    qxContactSurface surface;
};

// Asked of both owners before a triangle of a mesh may produce contacts; clearing accept rejects it.
struct qxTriangleContactPayload
{
    qxPhysicsObject* self = nullptr;
    qxPhysicsObject* other = nullptr;
    int32_t triangle = 0;
    uint8_t accept = 1;
};

// The forces a contact joint applied in the step, to the owners that handle this message.
struct qxPhysicsForcePayload
{
    qxContactJoint* joint = nullptr;
    float step = 0.0f; // seconds
    qxVector3 forceA;
    qxVector3 torqueA;
    qxVector3 forceB;
    qxVector3 torqueB;
};

// The one seam through which the physics layer reaches message receivers: delivers the message
// synchronously through the receiver's Handle (1 when a handler ran, else 0). A null receiver is never asked
// and gives 0. The message names are registered before the first delivery.
int32_t SendPhysicsMessage(qxMessageReceiver* receiver, int32_t id, void* payload, int32_t size);

template <typename Payload> int32_t SendPhysicsMessage(qxMessageReceiver* receiver, int32_t id, Payload& payload)
{
    return SendPhysicsMessage(receiver, id, &payload, static_cast<int32_t>(sizeof(Payload)));
}

// Whether the receiver has a handler for the id (false for null).
bool ReceiverHandles(qxMessageReceiver* receiver, int32_t id);

// qxRigidBody: one ODE body registered with its world, whose step guards (when the owner sets the guard
// flag) and puts to sleep the body. Vectors are world-frame unless named local; quaternions x, y, z, w;
// matrices the engine's (row vectors).
#pragma once

#include "base/qxMath.h"
#include "physics/qxPhysicsHandles.h"

#include <cstdint>

class qxPhysicsObject;
class qxPhysicsWorld;

class qxRigidBody
{
  public:
    static constexpr uint8_t kGuarded = 1u << 0;

    // Asleep, unguarded, without geometry, mass 1.
    explicit qxRigidBody(qxPhysicsWorld& world);
    virtual ~qxRigidBody();
    qxRigidBody(const qxRigidBody&) = delete;
    qxRigidBody& operator=(const qxRigidBody&) = delete;

    virtual void AttachGeom(qxPhysicsObject* geom);
    virtual qxPhysicsObject* GetGeom() const;
    virtual void SetLinearVelocity(const qxVector3& velocity);
    // The world velocity of a point given in body coordinates.
    virtual qxVector3 GetLocalPointVelocity(const qxVector3& point) const;
    virtual qxVector3 GetLinearVelocity() const;
    virtual void SetAngularVelocity(const qxVector3& velocity);
    virtual qxVector3 GetAngularVelocity() const;
    virtual void SetPosition(const qxVector3& position);
    virtual qxVector3 GetPosition() const;
    virtual void SetOrientation(const qxQuaternion& orientation);
    virtual qxQuaternion GetOrientation() const;
    virtual qxMatrix GetTransform() const;
    // Rotation only; the fourth row and column are 0.
    virtual qxMatrix GetRotationMatrix() const;
    virtual void SetTransform(const qxMatrix& matrix);
    virtual void SetRotationMatrix(const qxMatrix& matrix);
    // Replaces the total mass; centre and inertia are kept. Zero, negative or non-finite masses are refused.
    virtual void SetMass(float mass);
    virtual float GetMass() const;
    // ODE simulates bodies about their centre of mass only: the centre is remembered and reported, and a
    // centre off the origin is logged, not handed to ODE (which would abort).
    virtual void SetCenterOfMass(const qxVector3& centre);
    virtual qxVector3 GetCenterOfMass() const;
    // Diagonal inertia of a box: mass / 12 x (sy^2 + sz^2, sx^2 + sz^2, sx^2 + sy^2) with the sides
    // s = 2 x half extents; returns (sx^2, sy^2, sz^2).
    virtual qxVector3 SetBoxInertia(const qxVector3& halfExtents);
    // Diagonal inertia 0.4 x mass x radius^2.
    virtual void SetSphereInertia(float radius);
    // Diagonal inertia mass / 12 x v.
    virtual void SetInertiaDiagonal(const qxVector3& v);
    virtual void AddTorque(const qxVector3& torque);
    virtual void AddLocalTorque(const qxVector3& torque);
    virtual void AddForceAtPosition(const qxVector3& force, const qxVector3& point);
    virtual void AddForce(const qxVector3& force);
    // The force in body coordinates, the point in world coordinates.
    virtual void AddLocalForceAtPosition(const qxVector3& force, const qxVector3& point);
    virtual void AddLocalForce(const qxVector3& force);
    virtual void Enable();
    virtual void Disable();
    virtual bool IsEnabled() const;
    virtual bool IsPhysical() const { return true; }
    virtual void EnableGravity();
    virtual void DisableGravity();
    // True when a joint other than a contact joint connects the two bodies.
    virtual bool IsJointedTo(const qxRigidBody& other) const;

    uint8_t GetFlags() const { return m_flags; }
    void SetGuarded(bool guarded);
    bool IsGuarded() const { return (m_flags & kGuarded) != 0; }

    qxBodyId GetOdeBody() const { return m_body; }
    qxPhysicsWorld* GetWorld() const { return m_world; }

    // Called by a geometry being destroyed while attached here, and by a world being destroyed first.
    void ForgetGeom(const qxPhysicsObject& geom);
    void OnWorldDestroyed();

  protected:
    // Sets the inertia tensor to the diagonal, keeping mass and centre; refuses what ODE would abort on.
    void SetInertia(const qxVector3& diagonal);
    void ApplyPosition(const qxVector3& centre);

    qxPhysicsObject* m_geom = nullptr;
    qxPhysicsWorld* m_world = nullptr;
    qxBodyId m_body = nullptr;
    uint8_t m_flags = 0;
    qxVector3 m_centre;
};

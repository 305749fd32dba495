// qxPhysicsObject: the collision-geometry part of everything that takes part in physics. It wraps one ODE
// geometry, knows the world it was added to and the message receiver (its owner) that hears about its
// collisions, and carries the flags the pair filter reads. Subclasses create the concrete geometries.
//
// Placement, size, filter words, body attachment and wrapping asked for while a collision pass runs (from a
// message handler) take effect when the pass ends; getters report the old values until then.
#pragma once

#include "base/qxMath.h"
#include "physics/qxPhysicsHandles.h"

#include <cstdint>

class qxMessageReceiver;
class qxPhysicsWorld;
class qxRigidBody;

class qxPhysicsObject
{
  public:
    static constexpr uint32_t kInWorld = 1u << 0;
    static constexpr uint32_t kOneWay = 1u << 1; // pushes nothing; its contacts act only on its own body
    static constexpr uint32_t kIsSpace = 1u << 3;
    static constexpr uint32_t kWrapped = 1u << 4; // wrapped in a geometry transform
    static constexpr uint32_t kProbe = 1u << 5;   // collides with everything not one-way, bodies or not

    qxPhysicsObject();
    virtual ~qxPhysicsObject();
    qxPhysicsObject(const qxPhysicsObject&) = delete;
    qxPhysicsObject& operator=(const qxPhysicsObject&) = delete;

    // The argument is not used.
    virtual qxMessageReceiver* GetOwner(int32_t unused = 0) const;
    // Placement of a plane or a space is a no-op (ODE cannot place them); their getters give zero/identity.
    virtual void SetPosition(const qxVector3& position);
    virtual void SetOrientation(const qxQuaternion& orientation);
    virtual qxVector3 GetPosition() const;
    virtual qxQuaternion GetOrientation() const;
    // Attaches the geometry to the body (null detaches).
    virtual void SetBody(qxRigidBody* body);

    void SetOwner(qxMessageReceiver* owner) { m_owner = owner; }
    uint32_t GetFlags() const { return m_flags; }
    void SetOneWay(bool on) { SetFlag(kOneWay, on); }
    void SetProbe(bool on) { SetFlag(kProbe, on); }
    bool IsOneWay() const { return (m_flags & kOneWay) != 0; }
    bool IsProbe() const { return (m_flags & kProbe) != 0; }
    bool IsSpace() const { return (m_flags & kIsSpace) != 0; }
    bool IsInWorld() const { return (m_flags & kInWorld) != 0; }
    bool IsWrapped() const { return (m_flags & kWrapped) != 0; }

    qxGeomId GetGeom() const { return m_geom; }
    qxPhysicsWorld* GetWorld() const { return m_world; }
    // False while the geometry cannot be handed to the collider (a triangle mesh before it is built).
    virtual bool CanCollide() const { return m_geom != nullptr; }
    // False for pairs the collider cannot take.
    virtual bool CanCollideWith(const qxPhysicsObject& other) const { return CanCollide() && other.CanCollide(); }

    void AddToWorld(qxPhysicsWorld& world);
    // Takes the geometry out of the world's space; the object keeps the world, which destroys its geometry.
    void RemoveFromWorld(qxPhysicsWorld& world);
    void CollideWithWorld();
    // True when the two touch (see qxPhysicsWorld::CollidePair).
    bool CollideWith(qxPhysicsObject& other);

    // Matrices are the engine's (row vectors, translation in the fourth row).
    void SetRotationMatrix(const qxMatrix& matrix);
    void SetTransform(const qxMatrix& matrix);
    // Rotation only; the fourth row and column are 0.
    qxMatrix GetRotationMatrix() const;
    qxMatrix GetTransform() const;

    qxRigidBody* GetBody() const;
    bool HasEnabledBody() const;

    void Enable();
    void Disable();
    bool IsEnabled() const;
    // ODE's category and collide words let the space skip pairs before the near callback.
    void SetCategoryBits(uint32_t bits);
    uint32_t GetCategoryBits() const;
    void SetCollideBits(uint32_t bits);
    uint32_t GetCollideBits() const;

    qxBox GetBounds() const;

    // Wraps the geometry in a transform (once), then places it at the offset from the attached body.
    void SetOffsetPosition(const qxVector3& offset);

    // The radius of a sphere, the length of a ray; other shapes ignore them (0).
    void SetRadius(float radius);
    float GetRadius() const;

    // Called by a world that is being destroyed while this object still refers to it.
    void OnWorldDestroyed();

  protected:
    // Takes ownership of a newly created geometry (created outside any space).
    void SetGeom(qxGeomId geom);
    // Hands the geometry to its world (or ODE) for destruction, after the current pass when one runs.
    // Subclasses whose geometry uses data of their own call it first in their destructor.
    void ReleaseGeom();
    // The shape itself: the transform's inner geometry when wrapped.
    qxGeomId GetShapeGeom() const;
    bool IsPlaceable() const;

    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

  private:
    void WrapInTransform();

    qxPhysicsWorld* m_world = nullptr;
    // The body this geometry was last asked to attach to, so that either may be destroyed first.
    qxRigidBody* m_attachedBody = nullptr;
    qxMessageReceiver* m_owner = nullptr;
    uint32_t m_flags = 0;
    qxGeomId m_geom = nullptr;
};

// The pair filter: whether two geometries the space found close together are tested at all.
bool ShouldCollide(const qxPhysicsObject& a, const qxPhysicsObject& b);

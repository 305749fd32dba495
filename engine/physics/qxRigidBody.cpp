// qxRigidBody: the ODE body behind a moving object, with every value checked before it reaches ODE.
#include "physics/qxRigidBody.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"
#include "physics/qxPhysicsObject.h"
#include "physics/qxPhysicsPass.h"
#include "physics/qxPhysicsWorld.h"

namespace
{
// Returns false after one warning when the vector is refused, so the caller skips its ODE call.
// The text in what completes the log line, as in "ignoring a force that is not finite".
bool CheckVector(const qxVector3& v, const char* what)
{
    if (IsFinite(v))
    {
        return true;
    }
    LogWarning("qxRigidBody: ignoring %s that is not finite", what);
    return false;
}
using OdeVectorCall = void (*)(dBodyID, dReal, dReal, dReal);
using OdeForceAtCall = void (*)(dBodyID, dReal, dReal, dReal, dReal, dReal, dReal);

// Shared by the setters and adders that hand ODE one vector. The body is tested first, so once the
// world is gone a bad vector is dropped without a log line.
void CallWithVector(dBodyID body, OdeVectorCall call, const qxVector3& v, const char* what)
{
    if (body != nullptr && CheckVector(v, what))
    {
        call(body, v.x, v.y, v.z);
    }
}

// The tests stop at the first failure: with both vectors bad only the force is logged, and a good
// force with a bad point is not applied at all.
void CallWithForceAt(dBodyID body, OdeForceAtCall call, const qxVector3& force, const qxVector3& point)
{
    if (body != nullptr && CheckVector(force, "a force") && CheckVector(point, "a point"))
    {
        call(body, force.x, force.y, force.z, point.x, point.y, point.z);
    }
}
} // namespace

qxRigidBody::qxRigidBody(qxPhysicsWorld& world) : m_world(&world)
{
    m_body = dBodyCreate(world.GetOdeWorld());
    // The body's user data points back to this object; the destructor clears it, because the ODE
    // body can outlive the object.
    dBodySetData(m_body, this);
    // ODE creates bodies awake; the game's start asleep until something touches or pushes them.
    dBodyDisable(m_body);
    // Registered last, when the ODE body exists, carries its back pointer and is asleep.
    world.AddBody(*this);
}

qxRigidBody::~qxRigidBody()
{
    // Edits of position and rotation are queued under this pointer with a copy of the ODE handle,
    // so the pass is told before that handle is given up.
    qxPhysicsPass::Forget(this);
    if (m_geom != nullptr)
    {
        m_geom->SetBody(nullptr);
        m_geom = nullptr;
    }
    // Null when the world went first; OnWorldDestroyed then cleared m_body too, and both blocks
    // below are skipped.
    if (m_world != nullptr)
    {
        m_world->RemoveBody(*this);
    }
    if (m_body != nullptr)
    {
        // Until a running pass ends the ODE body lives on (destroying it detaches its geometries, which ODE
        // refuses during a pass); its geometries then see no body.
        dBodySetData(m_body, nullptr);
        dBodyDisable(m_body);
        dBodyID body = m_body;
        // Passed nullptr instead of this, since the object no longer exists when a running pass
        // ends. The lambda holds a copy of the handle for the same reason.
        qxPhysicsPass::Edit(nullptr, [body] { dBodyDestroy(body); });
    }
}

// Compares addresses so that a geometry which was replaced meanwhile does not clear its successor.
// Nothing is called on the geometry, which is being destroyed.
void qxRigidBody::ForgetGeom(const qxPhysicsObject& geom)
{
    if (m_geom == &geom)
    {
        m_geom = nullptr;
    }
}

// Cuts the link to the geometry on both sides and leaves m_body null, the mark by which the public
// methods know not to call ODE. The object itself stays alive and can be destroyed later.
void qxRigidBody::OnWorldDestroyed()
{
    // The ODE world takes its bodies with it, after detaching their geometries.
    if (m_geom != nullptr)
    {
        m_geom->SetBody(nullptr);
        m_geom = nullptr;
    }
    m_world = nullptr;
    m_body = nullptr;
}

// Holds at most one geometry: the old one is released before the new one is told of this body, and
// null only detaches.
void qxRigidBody::AttachGeom(qxPhysicsObject* geom)
{
    if (m_geom != nullptr)
    {
        m_geom->SetBody(nullptr);
    }
    m_geom = geom;
    if (m_geom != nullptr)
    {
        m_geom->SetBody(this);
    }
}

qxPhysicsObject* qxRigidBody::GetGeom() const
{
    return m_geom;
}

void qxRigidBody::SetLinearVelocity(const qxVector3& velocity)
{
    CallWithVector(m_body, &dBodySetLinearVel, velocity, "a linear velocity");
}

// Adds the velocity caused by rotation to the linear one: an unrotated body turning at 2 rad/s
// about y gives the point (1, 0, 0) the velocity (0, 0, -2). A bad point gives a default vector
// without a log line.
qxVector3 qxRigidBody::GetLocalPointVelocity(const qxVector3& point) const
{
    if (m_body == nullptr || !IsFinite(point))
    {
        return {};
    }
    dVector3 velocity;
    dBodyGetRelPointVel(m_body, point.x, point.y, point.z, velocity);
    return ToVector3(velocity);
}

qxVector3 qxRigidBody::GetLinearVelocity() const
{
    return m_body != nullptr ? ToVector3(dBodyGetLinearVel(m_body)) : qxVector3();
}

void qxRigidBody::SetAngularVelocity(const qxVector3& velocity)
{
    CallWithVector(m_body, &dBodySetAngularVel, velocity, "an angular velocity");
}

qxVector3 qxRigidBody::GetAngularVelocity() const
{
    return m_body != nullptr ? ToVector3(dBodyGetAngularVel(m_body)) : qxVector3();
}

// The caller must have tested the body and the position, as neither is tested here. Both are
// captured by value because the edit may run after this call has returned.
void qxRigidBody::ApplyPosition(const qxVector3& centre)
{
    // Moving a body moves its geometries, which ODE refuses while their space is being collided.
    dBodyID body = m_body;
    qxPhysicsPass::Edit(this, [body, centre] { dBodySetPosition(body, centre.x, centre.y, centre.z); });
}

void qxRigidBody::SetPosition(const qxVector3& position)
{
    if (m_body != nullptr && CheckVector(position, "a position"))
    {
        ApplyPosition(position);
    }
}

qxVector3 qxRigidBody::GetPosition() const
{
    return m_body != nullptr ? ToVector3(dBodyGetPosition(m_body)) : qxVector3();
}

void qxRigidBody::SetOrientation(const qxQuaternion& orientation)
{
    if (m_body == nullptr)
    {
        return;
    }
    // ODE normalizes the quaternion it is given, which cannot be done with one of zero length.
    if (!IsUsableQuaternion(orientation))
    {
        LogWarning("qxRigidBody: ignoring a zero or non-finite orientation");
        return;
    }
    dQuaternion q;
    ToOdeQuaternion(orientation, q);
    dBodyID body = m_body;
    // The four numbers are copied into the lambda and made an array again inside, since q is gone
    // when a queued edit runs.
    qxPhysicsPass::Edit(this, [body, q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3]] {
        const dQuaternion value = {q0, q1, q2, q3};
        dBodySetQuaternion(body, value);
    });
}

qxQuaternion qxRigidBody::GetOrientation() const
{
    return m_body != nullptr ? FromOdeQuaternion(dBodyGetQuaternion(m_body)) : qxQuaternion();
}

qxMatrix qxRigidBody::GetTransform() const
{
    // The qualified call uses this class's position even if a subclass overrides GetPosition; the
    // rotation is still dispatched virtually.
    return WithTranslation(GetRotationMatrix(), qxRigidBody::GetPosition());
}

qxMatrix qxRigidBody::GetRotationMatrix() const
{
    if (m_body == nullptr)
    {
        dMatrix3 identity;
        dRSetIdentity(identity);
        return FromOdeRotation(identity);
    }
    return FromOdeRotation(dBodyGetRotation(m_body));
}

void qxRigidBody::SetTransform(const qxMatrix& matrix)
{
    if (m_body == nullptr)
    {
        return;
    }
    // The whole matrix is tested before either half is applied, so a bad translation does not
    // leave a new rotation behind.
    if (!IsUsableTransform(matrix))
    {
        LogWarning("qxRigidBody: ignoring a transform that is not finite");
        return;
    }
    SetRotationMatrix(matrix);
    // With row vectors the translation is the fourth row, not the fourth column.
    ApplyPosition(qxVector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]));
}

void qxRigidBody::SetRotationMatrix(const qxMatrix& matrix)
{
    if (m_body == nullptr)
    {
        return;
    }
    if (!IsUsableRotation(matrix))
    {
        LogWarning("qxRigidBody: ignoring a rotation that is not finite");
        return;
    }
    dBodyID body = m_body;
    qxPhysicsPass::Edit(this, [body, matrix] {
        dMatrix3 r;
        ToOdeRotation(matrix, r);
        dBodySetRotation(body, r);
    });
}

void qxRigidBody::SetMass(float mass)
{
    if (m_body == nullptr)
    {
        return;
    }
    // The finite test is needed beside the comparison, because NaN <= 0 is false.
    if (!std::isfinite(mass) || mass <= 0.0f)
    {
        LogWarning("qxRigidBody: ignoring mass %f", mass);
        return;
    }
    // Reads the whole mass record and writes it back with one field changed. The inertia is not
    // rescaled, so set the mass before calling the inertia helpers, which multiply by the current
    // mass.
    dMass value;
    dBodyGetMass(m_body, &value);
    value.mass = mass;
    dBodySetMass(m_body, &value);
}

float qxRigidBody::GetMass() const
{
    if (m_body == nullptr)
    {
        return 0.0f;
    }
    dMass value;
    dBodyGetMass(m_body, &value);
    return static_cast<float>(value.mass);
}

void qxRigidBody::SetCenterOfMass(const qxVector3& centre)
{
    if (!CheckVector(centre, "a centre of mass"))
    {
        return;
    }
    if (centre.LengthSq() > 0.0f)
    {
        LogWarning("qxRigidBody: centre of mass (%f, %f, %f) kept, simulated at the body's origin", centre.x, centre.y,
                   centre.z);
    }
    m_centre = centre;
}

qxVector3 qxRigidBody::GetCenterOfMass() const
{
    return m_centre;
}

void qxRigidBody::SetInertia(const qxVector3& diagonal)
{
    if (m_body == nullptr)
    {
        return;
    }
    // ODE aborts unless the tensor is positive definite.
    if (!IsFinite(diagonal) || diagonal.x <= 0.0f || diagonal.y <= 0.0f || diagonal.z <= 0.0f)
    {
        LogWarning("qxRigidBody: ignoring inertia (%f, %f, %f)", diagonal.x, diagonal.y, diagonal.z);
        return;
    }
    dMass value;
    dBodyGetMass(m_body, &value);
    // The off-diagonal terms of the old tensor must go too, or they would mix with the new
    // diagonal.
    for (dReal& element : value.I)
    {
        element = 0.0;
    }
    // An ODE matrix has rows of four numbers, the fourth being padding, so the diagonal is at 0, 5
    // and 10.
    value.I[0] = diagonal.x;
    value.I[5] = diagonal.y;
    value.I[10] = diagonal.z;
    dBodySetMass(m_body, &value);
}

// For mass 10 and half extents of 0.5 the sides are 1, each sum of squares is 2 and each moment is
// 10 / 12 x 2 = 1.67. The squares are returned even if the inertia was refused.
qxVector3 qxRigidBody::SetBoxInertia(const qxVector3& halfExtents)
{
    const qxVector3 sides = halfExtents * 2.0f;
    const qxVector3 squares(sides.x * sides.x, sides.y * sides.y, sides.z * sides.z);
    const float mass = GetMass();
    SetInertia(qxVector3(squares.y + squares.z, squares.x + squares.z, squares.x + squares.y) * (mass / 12.0f));
    return squares;
}

void qxRigidBody::SetSphereInertia(float radius)
{
    // Mass 10 and radius 0.5 give 0.4 x 10 x 0.25 = 1. A radius of 0 gives 0, which SetInertia
    // refuses.
    const float value = 0.4f * GetMass() * radius * radius;
    SetInertia(qxVector3(value, value, value));
}

void qxRigidBody::SetInertiaDiagonal(const qxVector3& v)
{
    SetInertia(v * (GetMass() / 12.0f));
}

void qxRigidBody::AddTorque(const qxVector3& torque)
{
    CallWithVector(m_body, &dBodyAddTorque, torque, "a torque");
}

void qxRigidBody::AddLocalTorque(const qxVector3& torque)
{
    CallWithVector(m_body, &dBodyAddRelTorque, torque, "a torque");
}

void qxRigidBody::AddForceAtPosition(const qxVector3& force, const qxVector3& point)
{
    CallWithForceAt(m_body, &dBodyAddForceAtPos, force, point);
}

void qxRigidBody::AddForce(const qxVector3& force)
{
    CallWithVector(m_body, &dBodyAddForce, force, "a force");
}

void qxRigidBody::AddLocalForceAtPosition(const qxVector3& force, const qxVector3& point)
{
    CallWithForceAt(m_body, &dBodyAddRelForceAtPos, force, point);
}

void qxRigidBody::AddLocalForce(const qxVector3& force)
{
    CallWithVector(m_body, &dBodyAddRelForce, force, "a force");
}

void qxRigidBody::Enable()
{
    if (m_body != nullptr)
    {
        dBodyEnable(m_body);
    }
}

void qxRigidBody::Disable()
{
    if (m_body != nullptr)
    {
        dBodyDisable(m_body);
    }
}

bool qxRigidBody::IsEnabled() const
{
    return m_body != nullptr && dBodyIsEnabled(m_body) != 0;
}

void qxRigidBody::EnableGravity()
{
    if (m_body != nullptr)
    {
        dBodySetGravityMode(m_body, 1);
    }
}

void qxRigidBody::DisableGravity()
{
    if (m_body != nullptr)
    {
        dBodySetGravityMode(m_body, 0);
    }
}

bool qxRigidBody::IsJointedTo(const qxRigidBody& other) const
{
    if (m_body == nullptr || other.m_body == nullptr)
    {
        return false;
    }
    return dAreConnectedExcluding(m_body, other.m_body, dJointTypeContact) != 0;
}

void qxRigidBody::SetGuarded(bool guarded)
{
    m_flags = guarded ? (m_flags | kGuarded) : (m_flags & ~kGuarded);
}

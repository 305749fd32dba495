// qxHingeJoint: a hinge between two bodies (doors, barriers, flaps), with optional stops.
#pragma once

#include "base/qxVector3.h"
#include "physics/qxJoint.h"

class qxPhysicsWorld;

struct qxHingeLimits
{
    uint8_t enabled = 0;
    float lo = 0.0f; // radians
    float hi = 0.0f;
};

class qxHingeJoint : public qxJoint
{
  public:
    explicit qxHingeJoint(qxPhysicsWorld& world);
    ~qxHingeJoint() override;

    void SetAnchor(const qxVector3& anchor);
    // A zero or non-finite axis would abort ODE: it is refused with a log line.
    void SetAxis(const qxVector3& axis);
    void SetUnused(float x, float y, float z);
    // Without enabled the stops are the largest floats, which frees the hinge. Enabled limits that are not
    // finite or whose low stop is above the high one are refused with a log line.
    void SetLimits(const qxHingeLimits& limits);

    // Called by a world being destroyed first: the ODE world takes its joints with it.
    void OnWorldDestroyed();

  protected:
    qxWorldId GetOdeWorld() const override;

  private:
    // Replaces the ODE joint by a new one with the same bodies, anchor and axis.
    void Recreate();

    qxPhysicsWorld* m_world = nullptr;
};

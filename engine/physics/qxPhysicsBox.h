// qxPhysicsBox: a box geometry given by its half extents (ODE takes side lengths, twice as long).
#pragma once

#include "physics/qxPhysicsObject.h"

class qxPhysicsBox : public qxPhysicsObject
{
  public:
    // Negative or non-finite half extents would abort ODE: such a component becomes 0 with a log line.
    explicit qxPhysicsBox(const qxVector3& halfExtents);

    void SetHalfExtents(const qxVector3& halfExtents);
    qxVector3 GetHalfExtents() const;
};

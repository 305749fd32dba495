// qxPhysicsSpace: a child quad-tree space, itself a geometry of the world's space, that groups other
// objects' geometries so the world tests them as one until their bounds overlap something.
#pragma once

#include "physics/qxPhysicsObject.h"

class qxPhysicsSpace : public qxPhysicsObject
{
  public:
    // ODE's tree takes Z as up and splits X and Y. The depth is limited to kMaxDepth: each level multiplies
    // the tree's blocks by four.
    static constexpr int32_t kMaxDepth = 8;

    qxPhysicsSpace(const qxBox& bounds, int32_t depth);

    // Puts another object's geometry into this space, or takes it out (after the pass when one runs).
    virtual void AddMember(qxPhysicsObject& member);
    virtual void RemoveMember(qxPhysicsObject& member);
    // Lets the space re-sort its geometries.
    void Clean();

    qxSpaceId GetSpace() const { return reinterpret_cast<qxSpaceId>(GetGeom()); }
};

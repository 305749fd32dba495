// qxPhysicsSpace: a child quad-tree space, itself a geometry of the world's space, that groups other
// objects' geometries so the world tests them as one until their bounds overlap something.
#pragma once

#include "physics/qxPhysicsObject.h"

#include <thread>

class qxPhysicsSpace;

// The blocks of a quad-tree space, made on a worker thread while the caller goes on: a deep tree has tens of
// thousands of them. A qxPhysicsSpace made from it takes them (waiting for the worker if need be); a prepared
// space that nobody took is destroyed with it.
class qxPreparedSpace
{
  public:
    // The bounds and the depth are checked here, as qxPhysicsSpace checks its own.
    qxPreparedSpace(const qxBox& bounds, int32_t depth);
    ~qxPreparedSpace();

    qxPreparedSpace(const qxPreparedSpace&) = delete;
    qxPreparedSpace& operator=(const qxPreparedSpace&) = delete;

    // What was asked for, after the checks.
    const qxBox& GetBounds() const { return m_bounds; }
    int32_t GetDepth() const { return m_depth; }

  private:
    friend class qxPhysicsSpace;
    // Waits for the worker; the space is the caller's from then on (null once taken).
    qxSpaceId Take();

    qxBox m_bounds;
    int32_t m_depth;
    qxSpaceId m_space = nullptr;
    std::thread m_worker;
};

class qxPhysicsSpace : public qxPhysicsObject
{
  public:
    // ODE's tree takes Z as up and splits X and Y. The depth is limited to kMaxDepth: each level multiplies
    // the tree's blocks by four.
    static constexpr int32_t kMaxDepth = 8;

    qxPhysicsSpace(const qxBox& bounds, int32_t depth);
    // The space the prepared one made, the same as the constructor above would make from its bounds and depth.
    explicit qxPhysicsSpace(qxPreparedSpace& prepared);

    // Puts another object's geometry into this space, or takes it out (after the pass when one runs).
    virtual void AddMember(qxPhysicsObject& member);
    virtual void RemoveMember(qxPhysicsObject& member);
    // Lets the space re-sort its geometries.
    void Clean();

    qxSpaceId GetSpace() const { return reinterpret_cast<qxSpaceId>(GetGeom()); }
};

// qxPhysicsWorld: the ODE world, the quad-tree space that holds every collision geometry of the game, the
// contact joints of the current step and the list of rigid bodies. Each simulation step runs Collide (which
// turns collisions into messages to the owners and contact joints) and then Step (which advances the
// bodies, guards and sleeps them, and reports contact forces).
#pragma once

#include "base/qxMath.h"
#include "base/qxRepeatCount.h"
#include "physics/qxPhysicsHandles.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class qxContactJoint;
class qxHingeJoint;
class qxMessageReceiver;
class qxPhysicsObject;
class qxRigidBody;
struct qxContactSurface;
struct dContact;
struct dContactGeom;

struct qxBodyState
{
    qxVector3 position;
    qxQuaternion orientation;
};

class qxPhysicsWorld
{
  public:
    // The most contact joints one step makes. The pool grows towards it as collisions need and keeps what it
    // grew to between steps; a contact beyond it is dropped, and the first such drop of a world is logged.
    static constexpr int32_t kJointPoolSize = 65536;
    // Records are made in blocks, so that growing never moves the ones ODE's joints point to.
    static constexpr int32_t kJointBlockSize = 4096;
    static constexpr int32_t kContactBufferSize = 4096;
    static constexpr int32_t kMaxPairContacts = 50;
    static constexpr int32_t kStateRingSize = 50;
    static constexpr uint32_t kPendingAdd = 1;
    static constexpr uint32_t kPendingRemove = 2;
    static constexpr uint32_t kPendingDestroy = 4;

    // Of the last collision pass.
    struct Statistics
    {
        int32_t geometries = 0; // in the space when the pass began
        int32_t pairsOffered = 0;
        int32_t pairsCollided = 0;
        int32_t pairsTouching = 0;
        int32_t contactsExamined = 0;
        int32_t jointsWanted = 0;
    };

    struct BodyRecord
    {
        qxRigidBody* body = nullptr;
        std::vector<qxBodyState> ring; // at most kStateRingSize saved states
        int32_t ringIndex = 0;
        float restTime = 0.0f; // seconds
        bool restoredBeforeStep = false;
        // A body that keeps going bad is put back every step: said once, then counted.
        qxRepeatCount restores;
    };

    struct PendingEdit
    {
        uint32_t flags = 0;
        qxGeomId geom = nullptr;
    };

    qxPhysicsWorld();
    ~qxPhysicsWorld();
    qxPhysicsWorld(const qxPhysicsWorld&) = delete;
    qxPhysicsWorld& operator=(const qxPhysicsWorld&) = delete;

    // Creates the top space ({centre, half extents}); edits queued before it then run.
    void CreateSpace(const qxBox& bounds, int32_t depth);
    qxSpaceId GetSpace() const { return m_space; }
    qxWorldId GetOdeWorld() const { return m_world; }

    void SetGravity(const qxVector3& gravity);
    qxVector3 GetGravity() const;

    // One collision pass over the whole space.
    void Collide();
    // One pass between the space and a single object; the statistics are left as they are.
    void CollideObject(qxPhysicsObject& object);
    // With a world: tests the pair at once (no filter, no cull messages; contacts make joints as in a pass)
    // and answers whether they touch and no owner dropped the pair (false for a space). Without a world:
    // whether the collider finds a contact.
    static bool CollidePair(qxPhysicsWorld* world, qxPhysicsObject& a, qxPhysicsObject& b);

    void Step(float dt);
    float GetLastStep() const { return m_lastStep; }

    // Space edits, deferred while a pass runs.
    void QueueAdd(qxGeomId geom);
    void QueueRemove(qxGeomId geom);
    void QueueDestroy(qxGeomId geom);
    void FlushPending();
    void CleanSpace();
    const std::vector<PendingEdit>& GetPending() const { return m_pending; }
    // A geometry wrapped in a transform: its pending edits apply to the transform.
    void ReplacePendingGeom(qxGeomId from, qxGeomId to);

    void AddBody(qxRigidBody& body);
    void RemoveBody(qxRigidBody& body);
    const BodyRecord* FindBody(const qxRigidBody& body) const;

    // The objects and joints that refer to this world, told when it goes first.
    void TrackObject(qxPhysicsObject& object);
    void ForgetObject(qxPhysicsObject& object);
    void TrackJoint(qxHingeJoint& joint);
    void ForgetJoint(qxHingeJoint& joint);

    bool IsLocked() const { return m_lockCount > 0; }
    const Statistics& GetStatistics() const { return m_statistics; }
    int32_t GetUsedJointCount() const { return m_usedJoints; }
    // An index outside the records made so far gives the nearest one.
    qxContactJoint& GetContactJoint(int32_t index);

  private:
    static void CollideNearPair(void* data, qxGeomId a, qxGeomId b);
    bool CollidePairNow(qxPhysicsObject& a, qxPhysicsObject& b);
    bool AskCollision(qxPhysicsObject& self, qxPhysicsObject& other);
    // The contacts of a pair neither of whose objects has an owner: no handler can move, drop or restrict them,
    // so the bodies and the surface are the same for all of them.
    void AddQuietContacts(qxPhysicsObject& a, qxPhysicsObject& b, dContactGeom* contacts, int count);
    // The joint of one kept contact between the bodies c and d (either may be null), its surface mixed already.
    void AddContactJoint(qxPhysicsObject& a, qxPhysicsObject& b, const dContact& contact, qxRigidBody* c,
                         qxRigidBody* d);
    void BeginPass();
    void EndPass();
    PendingEdit& Pending(qxGeomId geom);
    void EraseGeomFromPending(qxGeomId geom);
    void CheckBeforeStep(BodyRecord& record);
    void GuardBody(BodyRecord& record, float dt);
    void RestoreBody(BodyRecord& record);
    bool IsLiveBody(const qxRigidBody* body) const;
    qxContactJoint& Joint(int32_t index);
    // The next free record, made when the pool must grow; null when the pool is full.
    qxContactJoint* TakeJoint();

    std::vector<std::unique_ptr<qxContactJoint[]>> m_jointBlocks;
    int32_t m_usedJoints = 0;
    bool m_toldPoolFull = false;
    std::vector<qxMessageReceiver*> m_forceReceivers;
    // Contacts dropped at every step while their cause lasts: said once, then counted.
    qxRepeatCount m_foreignContacts;
    qxRepeatCount m_unusableContacts;
    std::vector<BodyRecord> m_bodies;
    // Where each body's record is in m_bodies: removal moves the last record into the gap.
    std::unordered_map<const qxRigidBody*, size_t> m_bodyIndex;
    qxSpaceId m_space = nullptr;
    qxWorldId m_world = nullptr;
    qxJointGroupId m_group = nullptr;
    int32_t m_lockCount = 0;
    Statistics m_statistics;
    float m_lastStep = 0.0f;
    std::vector<PendingEdit> m_pending;
    std::unordered_set<qxPhysicsObject*> m_objects;
    std::unordered_set<qxHingeJoint*> m_hinges;
    // Counts body destructions, so a pair can tell whether bodies it was told about may be gone.
    uint32_t m_bodyRemovals = 0;
};

// Not a number, infinite, or of magnitude above 1e6.
bool IsBadPhysicsValue(double value);

// The target query: an asker fills a payload with defaults, sends it to a handle, and the answering object
// overwrites what it knows about itself. Also the target seeker, the inert sensor the human driver owns.
#pragma once

#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxEntityManager;
class qxPhysicsObject;
class qxPhysicsSphere;
class qxPhysicsWorld;

struct qxTargetMessage
{
    static constexpr int32_t kMessageId = HashName("qxTargetMessage");

    // Registers the message name; every field at its default.
    qxTargetMessage();

    // Valid only during the call that filled it: askers never keep it.
    qxPhysicsObject* geometry = nullptr;
    qxVector3 position;
    qxQuaternion orientation; // identity
    qxVector3 velocity;
    float health = 0.0f;
    float maxHealth = 0.0f;
    float size = 0.0f;
    float priority = 0.0f; // 0: no target
};

// The query to the object under the handle: 0 (payload untouched) for a null manager, handle 0, an unknown
// handle or an object that does not answer; 1 when it answered.
int32_t SendTargetMessage(qxEntityManager* manager, int32_t handle, qxTargetMessage& payload, int32_t extra);

// A disabled sensor sphere of radius 1 in the world's space. Nothing moves it or aims it, so it never
// receives a contact and its candidate list stays empty.
class qxTargetSeeker : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTargetSeeker)
    QX_DECLARE_MESSAGE_MAP(qxTargetSeeker, qxMessageReceiver)

  public:
    static constexpr uint32_t kCategory = 0x10;

    struct Candidate
    {
        int32_t handle = 0;
        float distance = 0.0f;
    };

    explicit qxTargetSeeker(qxPhysicsWorld* world);
    ~qxTargetSeeker() override;

    qxPhysicsSphere& GetSphere() { return *m_sphere; }
    const std::vector<Candidate>& GetCandidates() const { return m_candidates; }

    qxVector3 aimOrigin;
    qxVector3 aimDirection;

  private:
    void OnContact();

    std::unique_ptr<qxPhysicsSphere> m_sphere;
    qxPhysicsWorld* m_world;
    std::vector<Candidate> m_candidates;
};

// qxWorldGeometry: the city's collision surface, one triangle mesh that everything collides with, and an
// entity. It owns the collision vertices and triangles (each triangle's fourth int is the index of the static
// object it belongs to), a safety plane far below the city that destroys whatever falls through, the ids of
// the decals lying on the city, and a debug view of its triangles ("SHOWCOLLISION"). Hits close to the
// camera sometimes start a small fire.
#pragma once

#include "core/qxConsoleCommand.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "physics/qxPhysicsPlane.h"
#include "physics/qxPhysicsTriMesh.h"

#include <cstdint>
#include <vector>

class qxCamera;
class qxEngine;
class qxRigidBody;
class qxWorldHost;
struct qxCollisionPayload;
struct qxDecalLaidPayload;
struct qxExtDamageMessage;
struct qxPhysicsForcePayload;
struct qxRenderPayload;
struct qxWorldGlobals;

class qxWorldGeometry : public qxPhysicsTriMesh, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxWorldGeometry)
    QX_DECLARE_MESSAGE_MAP(qxWorldGeometry, qxMessageReceiver)

  public:
    static constexpr float kSafetyPlaneY = -360.0f;
    static constexpr float kKillDamage = 5000000.0f;
    static constexpr int32_t kKillDamageKind = 4;
    static constexpr float kFireDistance = 1000.0f;
    static constexpr float kDecalMargin = 10.0f;
    static constexpr int32_t kDebugPass = 16;

    struct ContactForce
    {
        int32_t owner = 0; // handle
        qxRigidBody* body = nullptr;
        qxVector3 impulse;
    };

    // The mesh (category 1, collide 0) and the safety plane (category 16, collide 0x1600, a probe), both
    // owned by this receiver; "SHOWCOLLISION" joins the host's layer.
    qxWorldGeometry(qxWorldHost& host, qxWorldGlobals& globals, qxEngine& engine);
    ~qxWorldGeometry() override;

    qxPhysicsPlane& GetSafetyPlane() { return m_safetyPlane; }

    // Submits this frame's decals of the list that lie in view: near enough (within a third of the far
    // distance, plus 10) and within 10 of all six planes. Ids whose slot was reused leave the list.
    void CullDecals(const qxCamera& camera);
    // Every 10th frame the gathered contact forces are dropped.
    void FlushForces();

    std::vector<int32_t>& GetDecalIds() { return m_decalIds; }
    const std::vector<ContactForce>& GetContactForces() const { return m_forces; }

  private:
    class ShowCollisionCommand : public qxConsoleCommand
    {
      public:
        explicit ShowCollisionCommand(qxWorldGeometry& owner) : qxConsoleCommand(u"SHOWCOLLISION"), m_owner(owner) {}
        void Execute(const qxString& argument) override;

      private:
        qxWorldGeometry& m_owner;
    };

    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext& context);
    void OnCollision(const qxCollisionPayload& collision, const qxMessageContext& context);
    void OnPhysicsForce(const qxPhysicsForcePayload& force, const qxMessageContext& context);
    void OnDecalLaid(const qxDecalLaidPayload& laid, const qxMessageContext& context);

    qxWorldHost& m_host;
    qxWorldGlobals& m_globals;
    qxEngine& m_engine;
    std::vector<int32_t> m_decalIds;
    std::vector<ContactForce> m_forces;
    qxPhysicsPlane m_safetyPlane;
    ShowCollisionCommand m_showCollision;
};

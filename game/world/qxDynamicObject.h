// qxDynamicObject: a named object of the city (barrel, post, lamp, traffic light, leaves, water): a world
// object that stands in its place without a rigid body until something hits it. A car, a bullet, an
// explosion or a neighbour knocked loose makes it take a body from the world renderer's pool; it is simulated
// and put to sleep once it moves slowly, until its place lies beyond its detail distance from the camera;
// then it goes back to its place and its body back to the pool. Falling leaves only start a timer the
// renderer animates them by; water makes whatever touches it respawn.
#pragma once

#include "physics/qxOffsetRigidBody.h"
#include "physics/qxPhysicsBox.h"
#include "world/qxObjectExtension.h"
#include "world/qxWorldObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxWorldRender;
struct qxCollisionCullPayload;
struct qxCollisionPayload;
struct qxContactPayload;

class qxDynamicObject : public qxWorldObject
{
    QX_DECLARE_CLASS(qxDynamicObject)
    QX_DECLARE_MESSAGE_MAP(qxDynamicObject, qxWorldObject)

  public:
    // Physics kinds: fixed, loose, loose without the city mesh, falling leaves, water.
    enum : int32_t
    {
        kFixed = 0,
        kLoose = 1,
        kLooseNoMesh = 2,
        kLeaves = 3,
        kWater = 4,
    };
    static constexpr uint32_t kCarCategory = 0x200;
    // Bullets, explosion waves and named objects of kinds 1 and 3.
    static constexpr uint32_t kKnockCategories = 0xC8;
    static constexpr float kMass = 100.0f;
    static constexpr float kMinInertiaHalfExtent = 5.0f;
    static constexpr int32_t kMaxRecollisionDepth = 3;
    static constexpr float kRestSpeedSq = 250.0f;
    static constexpr float kRestSeconds = 0.75f;
    static constexpr float kFarFactor = 1.25f;
    static constexpr float kDecalWidening = 225.0f;
    static constexpr float kDecalDepth = 100.0f;
    static constexpr float kOccluderWeight = 0.3f;

    qxDynamicObject();
    // The body goes with the object (one that is loose at the time included).
    ~qxDynamicObject() override;

    // Joins the extension to the chain: the first becomes the head; behind a chainable head it goes last;
    // a chainable one before a non-chainable head becomes the head; a second non-chainable one is refused
    // with "Extension loop not possible!!".
    void AddExtension(qxObjectExtension* extension);
    // Keeps the extension for the object's life (the chain itself holds plain pointers: shared hit sounds
    // are not the object's).
    void Keep(std::unique_ptr<qxObjectExtension> extension) { m_ownedExtensions.push_back(std::move(extension)); }
    qxObjectExtension* GetChain() const { return m_chain; }

    // With a body, the body's pose; without, the stored placement.
    qxVector3 GetPosition() const override;
    qxQuaternion GetOrientation() const override;
    void SetPosition(const qxVector3& value) override;
    void SetOrientation(const qxQuaternion& value) override;
    float GetFallTime() const override { return fallTime; }

    // Back in its place: the body to the pool, the transform, box and geom from the placement, out of the
    // vis-tested list, not far, the leaf timer stopped.
    void Reset();
    // The update of the loose objects (the renderer's active list), once per game step.
    static void UpdateActive(qxWorldRender& render, float step);
    // The distance beyond which a loose object goes to sleep and, once its place is that far too, back.
    float GetFarDistance() const;

    qxPhysicsBox box{{1.0f, 1.0f, 1.0f}};
    std::unique_ptr<qxOffsetRigidBody> body; // loose objects only
    int32_t physicsKind = kFixed;
    int32_t behaviour = 0;
    float restTime = 0.0f;
    uint8_t hasGroundDecal = 0;
    uint8_t carContact = 0; // cars touching it push only themselves
    float fallTime = 0.0f;  // seconds since a leaf object was first touched

  private:
    void OnGameReset();
    void OnVisTestDynamic(qxVisTestPayload& test, const qxMessageContext& context);
    void OnOcclusionDataDynamic(qxOcclusionDataPayload& data, const qxMessageContext& context);
    void OnOcclusionRenderDynamic(const qxOcclusionRenderPayload& occlusion, const qxMessageContext& context);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void OnCollision(qxCollisionPayload& collision, const qxMessageContext& context);
    void KnockLoose();
    void TouchWater(qxPhysicsObject& other);
    void UpdateLoose(float step);

    qxObjectExtension* m_chain = nullptr;
    std::vector<std::unique_ptr<qxObjectExtension>> m_ownedExtensions;
};

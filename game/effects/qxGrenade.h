// qxGrenade: the grenade a character on foot throws. It falls with half the world's gravity, trails smoke,
// bounces off what it meets and goes off on its second separate bounce, at once when it touches a car, a
// pedestrian or the helicopter (naming what it hit), or when its fuse runs out. Spawned through a
// qxBouncingProjectilePool of the grenade kind.
#pragma once

#include "effects/qxBouncingProjectile.h"

struct qxCollisionCullPayload;
struct qxContactPayload;
struct qxStepPayload;

class qxGrenade : public qxBouncingProjectile
{
    QX_DECLARE_CLASS(qxGrenade)
    QX_DECLARE_MESSAGE_MAP(qxGrenade, qxBouncingProjectile)

  public:
    static constexpr float kRadius = 5.0f;
    static constexpr uint32_t kCategory = 0x20;
    static constexpr uint32_t kCollide = 0x9201;
    // What it goes off on at once: cars, pedestrians, the helicopter.
    static constexpr uint32_t kHitCategories = 0x200 | 0x1000 | 0x8000;
    static constexpr float kGravityShare = 0.5f;
    static constexpr float kSmokeInterval = 0.025f; // seconds: 40 puffs a second
    static constexpr int32_t kBouncesToExplode = 2;

    explicit qxGrenade(qxBouncingProjectilePool& pool);

    void Reset() override;

    int32_t bounces = 0;
    bool touched = false;    // a contact happened since the last update
    float smokeClock = 0.0f; // seconds; kept from one flight to the next

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void ThrowSmoke();
    qxMatrix3 DrawnRotation() const override;
};

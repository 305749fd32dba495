// qxMine: the mine a car's mine dropper leaves behind it. It rolls to a stop (losing its speed at the rate of
// one step's share a step) and goes off when a car other than the dropper touches it, before any contact joint
// pushes that car, or when its fuse runs out. The dropper passes the fire record's charge as the fuse (about
// a second). Spawned through a qxBouncingProjectilePool of the mine kind.
#pragma once

#include "effects/qxBouncingProjectile.h"

struct qxCollisionCullPayload;
struct qxContactPayload;
struct qxStepPayload;

class qxMine : public qxBouncingProjectile
{
    QX_DECLARE_CLASS(qxMine)
    QX_DECLARE_MESSAGE_MAP(qxMine, qxBouncingProjectile)

  public:
    static constexpr float kRadius = 1.0f;
    static constexpr uint32_t kCategory = 0x20;
    static constexpr uint32_t kCollide = 0x201;
    static constexpr uint32_t kCarCategory = 0x200;

    explicit qxMine(qxBouncingProjectilePool& pool);

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
};

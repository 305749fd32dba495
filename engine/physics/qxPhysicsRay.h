// qxPhysicsRay: a ray geometry for line probes (wheels, sight lines, projectiles). Its length is
// qxPhysicsObject::SetRadius.
#pragma once

#include "physics/qxPhysicsObject.h"

class qxPhysicsRay : public qxPhysicsObject
{
  public:
    explicit qxPhysicsRay(float length);

    // Refusals are logged one by one up to this count, then one line every kLogEvery: a caller that asks for the
    // same bad ray in every step must not flood the log.
    static constexpr int32_t kLoggedRefusals = 16;
    static constexpr int32_t kLogEvery = 1000;

    // A zero or non-finite direction would abort ODE: it is refused (the ray stays where it was), with a log line.
    void Set(const qxVector3& origin, const qxVector3& direction);
    void SetParams(bool backfaceCull, bool firstContact);
    int32_t GetRefusedCount() const { return m_refused; }

  private:
    int32_t m_refused = 0;
};

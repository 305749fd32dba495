// qxCarBoost: the car's boost gauge. While the driver holds the boost the gauge drains and the car drives
// with the boost factor, which eases from its full 3.0 down towards 1.1; released, the factor recovers
// towards 3.0. For the local player's car the screen blurs while it lasts. An empty gauge ends the boost
// and refuses to start it again until something refills it.
#pragma once

#include <cstdint>

class qxCar;

class qxCarBoost
{
  public:
    static constexpr float kFullFactor = 3.0f;
    static constexpr float kSpentFactor = 1.1f;
    // The local player's motion-blur amounts while boosting and after (1.0: no blur).
    static constexpr float kBoostBlur = 0.2f;
    static constexpr float kNoBlur = 1.0f;

    explicit qxCarBoost(qxCar& car) : m_car(car) {}

    // gauge := min(gauge + amount, 1).
    void Add(float amount);
    // Switching on with an empty gauge is refused.
    void SetActive(bool active);
    // Once per car update.
    void Update(float dt);

    bool IsActive() const { return active != 0; }
    // The factor the car's drive uses: 1 while the boost is off.
    float GetDriveFactor() const { return active != 0 ? 1.0f + (factor - 1.0f) * 0.5f : 1.0f; }

    float gauge = 1.0f;
    float fader = 0.0f;
    float factor = kFullFactor;
    uint8_t active = 0;

  private:
    qxCar& m_car;
};

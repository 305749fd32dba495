// qxCarCondition: the car's health and wreck, and the impacts it gathers. The damage takes health and
// gathers impacts; scripts, pickups and respawns set or restore health; the wreck's clocks run while the
// health is 0. The car owns one and answers for it; nothing else writes it.
#pragma once

#include <cstdint>

class qxCarCondition
{
  public:
    static constexpr float kStartHealth = 500.0f;

    float GetHealth() const { return m_health; }
    float GetMaxHealth() const { return m_maxHealth; }
    void SetHealth(float health) { m_health = health; }
    void SetMaxHealth(float maxHealth) { m_maxHealth = maxHealth; }
    // Full health again.
    void Restore() { m_health = m_maxHealth; }
    void TakeHealth(float amount) { m_health -= amount; }

    // Health 0, and whether this wreck is new: the first call after the car last had health (its explosion
    // and its news happen once, whatever order the messages that did it arrive in). A new wreck's clock starts.
    bool Wreck();
    // The wreck's clock runs while the health is 0 (the multiplayer respawn times it); a car given health
    // again can be wrecked again.
    void Run(float dt);
    // Seconds since the car was wrecked; the respawn's own timer.
    float GetWreckTime() const { return m_wreckTime; }
    void SetWreckTime(float seconds) { m_wreckTime = seconds; }
    float GetRespawnTimer() const { return m_respawnTimer; }
    void SetRespawnTimer(float seconds) { m_respawnTimer = seconds; }

    // A hit's scaled damage joins the crash sound being gathered (a new one starts when the last is done).
    void GatherImpact(float amount);
    // The crash's kick to the steering wheel, from the hit's direction in the car's drift frame.
    void KickSteering(float acrossShare, float upShare, float alongShare, float amount);
    // Once per step: the kick fades, and when the gathering is over the strength gathered is handed out (0
    // for none) and starts afresh.
    float TakeGatheredImpact(float dt);
    // A hit of damage kind 4: a wreck seen by the scripted camera lifts the camera above it.
    void MarkKindFourHit() { m_hitByKind4 = 1; }
    bool WasHitByKindFour() const { return m_hitByKind4 != 0; }
    // A car put back into the scene starts without the crash it left with.
    void ForgetImpacts();

    // The last crash's kick to the steering wheel, -1..1 (the driver's spring reads it).
    float GetImpactJolt() const { return m_impactJolt; }
    // Scaled damage gathered for the next crash sound, and the seconds left to gather it.
    float GetImpactStrength() const { return m_impactStrength; }
    float GetCrashSoundTimer() const { return m_crashSoundTimer; }

  private:
    float m_health = kStartHealth;
    float m_maxHealth = kStartHealth;
    // Set by the wreck, so that its explosion happens once; cleared when the car has health again.
    uint8_t m_wrecked = 0;
    float m_wreckTime = 0.0f;
    float m_respawnTimer = 0.0f;
    float m_impactJolt = 0.0f;
    float m_impactStrength = 0.0f;
    float m_crashSoundTimer = 0.0f;
    uint8_t m_hitByKind4 = 0;
};

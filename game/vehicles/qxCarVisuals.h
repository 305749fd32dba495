// qxCarVisuals: what the car's look and its skid sound follow, and nothing its motion reads: the body's tilt,
// lean and boost glow, the brake lights' glow, the skid smoke's clock and the skid sound's volume, and whether
// the follow camera saw the car last. The car's step and its drawing move them; the effects that ride on the
// car read whether it is seen.
#pragma once

#include "base/qxMath.h"

#include <algorithm>

class qxCarVisuals
{
  public:
    // The body's visual pitch and roll (radians about the car's x and z), its lean into the turn (-1..1, drawn
    // squared) and the boost's glow (0..1; the body rises with it).
    float GetPitch() const { return m_pitch; }
    float GetRoll() const { return m_roll; }
    float GetLean() const { return m_lean; }
    float GetBoostGlow() const { return m_boostGlow; }
    // Each follows its target by the share of the gap given.
    void FollowPitch(float target, float share) { m_pitch = Lerp(m_pitch, target, share); }
    void FollowRoll(float target, float share) { m_roll = Lerp(m_roll, target, share); }
    void FollowLean(float target, float share) { m_lean = Lerp(m_lean, target, share); }
    void FadeBoostIn(float share) { m_boostGlow = Lerp(m_boostGlow, 1.0f, share); }
    void FadeBoostOut(float amount) { m_boostGlow = std::max(0.0f, m_boostGlow - amount); }
    // A car set upright starts without lean or glow; its tilt settles by itself.
    void Straighten()
    {
        m_boostGlow = 0.0f;
        m_lean = 0.0f;
    }
    // The body posed at once.
    void SetBodyPose(float pitch, float roll, float lean, float boostGlow)
    {
        m_pitch = pitch;
        m_roll = roll;
        m_lean = lean;
        m_boostGlow = boostGlow;
    }

    // The brake lights' glow, 0.75 .. 1 with the brake.
    float GetBrakeGlow() const { return m_brakeGlow; }
    void FollowBrake(float target, float share) { m_brakeGlow = Lerp(m_brakeGlow, target, share); }

    // The skid smoke's clock: a puff is due while it is not below 0; each puff thrown takes a period off it.
    void StopSkidSmoke() { m_skidSmokeTime = 0.0f; }
    void RunSkidSmoke(float dt) { m_skidSmokeTime += dt; }
    bool IsSkidSmokeDue() const { return m_skidSmokeTime >= 0.0f; }
    void SkidSmokeThrown(float period) { m_skidSmokeTime -= period; }

    float GetSkidVolume() const { return m_skidVolume; }
    void SetSkidVolume(float volume) { m_skidVolume = volume; }

    // The answer of the last visibility test made with the follow camera: smoke, sparks and the weapons' looks
    // need it.
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // Set while the car's own light renders its passes: the car then fails every visibility test.
    bool IsHiddenFromOwnLight() const { return m_hiddenFromOwnLight; }
    void SetHiddenFromOwnLight(bool hidden) { m_hiddenFromOwnLight = hidden; }

  private:
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    float m_lean = 0.0f;
    float m_boostGlow = 0.0f;
    float m_brakeGlow = 0.0f;
    float m_skidSmokeTime = 0.0f;
    float m_skidVolume = 0.0f;
    bool m_visible = false;
    bool m_hiddenFromOwnLight = false;
};

// qxProfileDriverControls: the human driver's view of the profile's controls: the twelve control actions of
// the chosen controller set, its steering option and force-feedback strength, and the joystick it names.
#pragma once

#include "characters/qxDriverControls.h"

class qxControls;

class qxProfileDriverControls : public qxDriverControls
{
  public:
    // The controls must outlive this object.
    explicit qxProfileDriverControls(qxControls& controls) : m_controls(controls) {}

    bool IsActive(int32_t action) const override;
    bool WasPressed(int32_t action) const override;
    float GetValue(int32_t action) const override;
    bool GetDirectSteering() const override;
    float GetForceFeedbackStrength() const override;
    // The chosen device slot less one: the keyboard's slot 0 gives -1.
    int32_t GetJoystick() const override;

  private:
    qxControls& m_controls;
};

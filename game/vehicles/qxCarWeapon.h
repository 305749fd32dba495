// Stand-in for the car weapons, until they are built: what a car needs of the weapon it carries: its kind
// (the type id), its attachment to the car, the fraction of ammunition left and the fire buttons the driver
// holds (kept here for the weapon to act on).
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>

class qxCar;

class qxCarWeapon : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCarWeapon)
    QX_DECLARE_MESSAGE_MAP(qxCarWeapon, qxMessageReceiver)

  public:
    virtual void Attach(qxCar* car, bool sameKind)
    {
        m_car = car;
        attachedSameKind = sameKind ? 1 : 0;
    }
    // 0 when the weapon is spent: the car drops it.
    virtual float GetAmmunitionFraction() const { return ammunition; }
    qxCar* GetCar() const { return m_car; }
    virtual void Control(bool held, bool pressed, bool released)
    {
        fireHeld = held ? 1 : 0;
        firePressed = pressed ? 1 : 0;
        fireReleased = released ? 1 : 0;
    }

    float ammunition = 1.0f;
    uint8_t attachedSameKind = 0;
    uint8_t fireHeld = 0;
    uint8_t firePressed = 0;
    uint8_t fireReleased = 0;

  private:
    qxCar* m_car = nullptr;
};

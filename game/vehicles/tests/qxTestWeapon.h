// A weapon kind for the car's and the givers' tests: full ammunition at each attachment, the last fire
// controls kept, and a counter of the fire records it acted on.
#pragma once

#include "vehicles/qxCarWeapon.h"

#include <cstdint>

class qxTestWeapon : public qxCarWeapon
{
    QX_DECLARE_CLASS(qxTestWeapon)

  public:
    explicit qxTestWeapon(qxScriptNetwork* network = nullptr) : qxCarWeapon(network) {}

    void Attach(qxCar* car, bool sameKind) override
    {
        if (car != nullptr)
        {
            ammunition = 1.0f;
            attachedSameKind = sameKind ? 1 : 0;
        }
        qxCarWeapon::Attach(car, sameKind);
    }
    float GetAmmoFraction() const override { return ammunition; }
    void Control(bool held, bool pressed, bool released, bool) override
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
};

// A second kind: another type id.
class qxOtherTestWeapon : public qxTestWeapon
{
    QX_DECLARE_CLASS(qxOtherTestWeapon)

  public:
    using qxTestWeapon::qxTestWeapon;
};

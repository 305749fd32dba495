// qxCarHorn: the built-in special of every car that is not a police car: its horn sounds while the driver
// holds the special control.
#pragma once

#include "base/qxString.h"
#include "vehicles/qxCarSpecial.h"

struct qxCarServices;

class qxCarHorn : public qxCarSpecial
{
    QX_DECLARE_CLASS(qxCarHorn)
    QX_DECLARE_MESSAGE_MAP(qxCarHorn, qxCarSpecial)

  public:
    static constexpr float kHornNear = 500.0f;
    static constexpr float kHornFar = 1000.0f;

    // The horn is made at once (no audio device: a silent horn).
    qxCarHorn(const qxString& soundName, const qxCarServices& services);

    // Held while off: on; let go while on: off.
    void Control(bool held, bool pressed) override;
    void On() override;
    void Off() override;

    qxString soundName;

  private:
    void OnUpdate();
};

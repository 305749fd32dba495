// Stand-in for the car specials, until the weapons and specials are built: the special base with its on
// state switched through qxSpecialMessage (relayed to the peers when hosting), and the two built-in specials
// with their controls: the siren of a police car toggles on each press, the horn sounds while held. Neither
// makes a sound or a halo yet.
#pragma once

#include "base/qxHash.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>

class qxCar;
class qxScriptNetwork;

// 1 on, anything else off.
struct qxSpecialMessage
{
    static constexpr int32_t kMessageId = HashName("qxSpecialMessage");
    uint8_t on = 0;
};
static_assert(sizeof(qxSpecialMessage) == 1);

class qxCarSpecial : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCarSpecial)
    QX_DECLARE_MESSAGE_MAP(qxCarSpecial, qxMessageReceiver)

  public:
    explicit qxCarSpecial(qxScriptNetwork* network);

    virtual void Attach(qxCar* car, bool sameKind);
    virtual void Control(bool held, bool pressed);
    virtual void On() { on = 1; }
    virtual void Off() { on = 0; }

    // qxSpecialMessage 1 / 0: to the peers first when hosting, then to this special.
    void TurnOn();
    void TurnOff();

    qxCar* GetCar() const { return m_car; }

    uint8_t on = 0;

  protected:
    qxCar* m_car = nullptr;

  private:
    void Send(uint8_t value);
    void OnSpecialMessage(void* payload, int32_t size, int32_t extra);

    qxScriptNetwork* m_network;
};

// The police car's siren: each press switches it; a wrecked car's siren goes off.
class qxCarCop : public qxCarSpecial
{
    QX_DECLARE_CLASS(qxCarCop)

  public:
    qxCarCop(const qxString& soundName, qxScriptNetwork* network) : qxCarSpecial(network), soundName(soundName) {}

    void Control(bool held, bool pressed) override;

    qxString soundName;
};

// Every other car's horn: it sounds while the control is held.
class qxCarHorn : public qxCarSpecial
{
    QX_DECLARE_CLASS(qxCarHorn)

  public:
    qxCarHorn(const qxString& soundName, qxScriptNetwork* network) : qxCarSpecial(network), soundName(soundName) {}

    void Control(bool held, bool pressed) override;

    qxString soundName;
};

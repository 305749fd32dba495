// Stand-in specials: on/off through their message, the built-in specials' controls.
#include "vehicles/qxCarSpecial.h"

#include "script/qxScriptServices.h"

qxCarSpecial::qxCarSpecial(qxScriptNetwork* network) : m_network(network)
{
    QX_REGISTER_MESSAGE(qxSpecialMessage::kMessageId, OnSpecialMessage);
}

void qxCarSpecial::Attach(qxCar* car, bool)
{
    m_car = car;
}

void qxCarSpecial::Control(bool, bool)
{
}

void qxCarSpecial::TurnOn()
{
    Send(1);
}

void qxCarSpecial::TurnOff()
{
    Send(0);
}

void qxCarSpecial::Send(uint8_t value)
{
    qxSpecialMessage message{value};
    if (m_network != nullptr && m_network->HasServerRouter())
        m_network->SendToPeers(GetHandle(), qxSpecialMessage::kMessageId, &message, sizeof message);
    Handle(qxSpecialMessage::kMessageId, &message, sizeof message, 0);
}

void qxCarSpecial::OnSpecialMessage(void* payload, int32_t size, int32_t)
{
    if (size >= 1 && static_cast<qxSpecialMessage*>(payload)->on == 1)
        On();
    else
        Off();
}

void qxCarCop::Control(bool, bool pressed)
{
    if (!pressed)
        return;
    if (on != 0)
        TurnOff();
    else
        TurnOn();
}

void qxCarHorn::Control(bool held, bool)
{
    if (held && on == 0)
        TurnOn();
    else if (!held && on != 0)
        TurnOff();
}

// The specials' base: on/off through their message, relayed to the peers when hosting, and the sound a
// special keeps.
#include "vehicles/qxCarSpecial.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "core/qxAudioDevice.h"
#include "net/qxNetAllowList.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxScriptNetwork.h"

void AllowCarSpecialMessagesFromHost(qxNetAllowList& clientList)
{
    clientList.Allow(qxSpecialMessage::kMessageId, qxSpecialMessage::kWireSize);
}

qxCarSpecial::qxCarSpecial(qxScriptNetwork* network) : m_network(network)
{
    QX_ON_MESSAGE(OnSpecialMessage);
}

qxCarSpecial::~qxCarSpecial()
{
    if (m_car != nullptr)
        m_car->ForgetDeleted(this);
    if (m_sound != nullptr)
        m_audio->ReleaseVoice(m_sound);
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

void qxCarSpecial::CreateLoopSound(qxAudioDevice* audio, const qxString& name, float minDistance, float maxDistance)
{
    if (audio == nullptr || m_sound != nullptr)
        return;
    m_audio = audio;
    m_sound = audio->CreateSound(name, true, false, false);
    if (m_sound == nullptr)
        return;
    m_sound->Set3DDistances(minDistance, maxDistance);
    m_sound->SetVolume(1.0f);
    audio->Volumes().effects.AddChild(m_sound);
}

void qxCarSpecial::FollowCar()
{
    if (m_sound == nullptr || m_car == nullptr)
        return;
    m_sound->Set3DPosition(m_car->GetPosition());
    m_sound->Set3DVelocity(m_car->GetVelocity());
}

void qxCarSpecial::Send(uint8_t value)
{
    qxSpecialMessage message{value};
    if (m_network != nullptr && m_network->HasServerRouter())
        m_network->SendToPeers(GetHandle(), qxSpecialMessage::kMessageId, &message, sizeof message);
    Handle(qxSpecialMessage::kMessageId, &message, sizeof message, 0);
}

void qxCarSpecial::OnSpecialMessage(const qxSpecialMessage& message, const qxMessageContext& context)
{
    // Switched from this machine or, on a client, by the host (both come with extra 0); a host's router hands
    // over a client's connection as extra, and no client switches the host's specials.
    if (context.extra != 0)
        return;
    if (message.on == 1)
        On();
    else
        Off();
}

// The base of the car specials: an entity with an on state that changes only through qxSpecialMessage, so
// that switching it on the host switches it on every peer (the host relays the message first, then acts on it
// itself). Every car carries a built-in special (the police car's siren, every other car's horn); a pickup
// can add a second one (the rock).
#pragma once

#include "base/qxHash.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>

class qxAudioDevice;
class qxCar;
class qxNetAllowList;
class qxScriptNetwork;
class qxSoundInstance;

// 1 on, anything else off. One byte on the wire.
struct qxSpecialMessage
{
    static constexpr int32_t kMessageId = HashName("qxSpecialMessage");
    static constexpr int32_t kWireSize = 1;
    uint8_t on = 0;
};
static_assert(sizeof(qxSpecialMessage) == qxSpecialMessage::kWireSize);

// A client takes the host's switching of the specials; the host takes none from its clients.
void AllowCarSpecialMessagesFromHost(qxNetAllowList& clientList);

class qxCarSpecial : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCarSpecial)
    QX_DECLARE_MESSAGE_MAP(qxCarSpecial, qxMessageReceiver)

  public:
    // Null network: the machine plays alone.
    explicit qxCarSpecial(qxScriptNetwork* network);
    // Stops and releases the special's sound; a car that still holds it lets go of it.
    ~qxCarSpecial() override;

    qxCarSpecial(const qxCarSpecial&) = delete;
    qxCarSpecial& operator=(const qxCarSpecial&) = delete;

    // Stores the car (null: the special leaves its car).
    virtual void Attach(qxCar* car, bool sameKind);
    // The driver's special control; the pickup special gets none.
    virtual void Control(bool held, bool pressed);
    // What the message's 1 and 0 do on every machine.
    virtual void On() { on = 1; }
    virtual void Off() { on = 0; }

    // qxSpecialMessage 1 / 0: to the peers first when hosting, then to this special.
    void TurnOn();
    void TurnOff();

    qxCar* GetCar() const { return m_car; }
    // Null without an audio device.
    qxSoundInstance* GetSound() const { return m_sound; }

    uint8_t on = 0;

  protected:
    // The special's looping 3-D sound in the effects group (nothing without a device).
    void CreateLoopSound(qxAudioDevice* audio, const qxString& name, float minDistance, float maxDistance);
    // The sound goes where the car is, at its speed.
    void FollowCar();

    qxCar* m_car = nullptr;

  private:
    void Send(uint8_t value);
    void OnSpecialMessage(const qxSpecialMessage& message, const qxMessageContext& context);

    qxScriptNetwork* m_network;
    qxAudioDevice* m_audio = nullptr;
    qxSoundInstance* m_sound = nullptr;
};

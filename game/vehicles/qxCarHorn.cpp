// The horn.
#include "vehicles/qxCarHorn.h"

#include "audio/qxSoundInstance.h"
#include "core/qxMessageIds.h"
#include "vehicles/qxCar.h"

// Makes the horn's loop without playing it. Control then starts and stops that one loop, and every
// update has FollowCar run.
qxCarHorn::qxCarHorn(const qxString& soundName, const qxCarServices& services)
    : qxCarSpecial(services.network), soundName(soundName)
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    CreateLoopSound(services.audio, soundName, kHornNear, kHornFar);
}

void qxCarHorn::Control(bool held, bool)
{
    // Compares the held level with on, so a control held over many calls turns the horn on once.
    if (held && on == 0)
        TurnOn();
    else if (!held && on != 0)
        TurnOff();
}

void qxCarHorn::On()
{
    if (qxSoundInstance* const horn = GetSound())
        horn->Play(true);
    on = 1;
}

void qxCarHorn::Off()
{
    if (qxSoundInstance* const horn = GetSound())
        horn->Stop();
    on = 0;
}

void qxCarHorn::OnUpdate()
{
    FollowCar();
}

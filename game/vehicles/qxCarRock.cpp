// The rock special and its givers.
#include "vehicles/qxCarRock.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxLog.h"
#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "effects/qxGameMessages.h"
#include "vehicles/qxCar.h"

qxCarRock::qxCarRock(qxAudioDevice* audio) : qxCarSpecial(nullptr), m_audio(audio)
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
}

void qxCarRock::Attach(qxCar* car, bool sameKind)
{
    qxCarSpecial::Attach(car, sameKind);
    if (car == nullptr)
    {
        // The pool takes precedence; a rock without one is just removed from its manager, if it
        // has one.
        if (m_pool != nullptr)
            m_pool->Release(this);
        else if (qxEntityManager* const manager = GetManager())
            manager->RemoveObject(this);
        return;
    }
    if (m_audio != nullptr && !(sameKind && flag != 0))
        m_audio->PlaySound3D(u"Rock.WAV", car->GetPosition(), kSoundNear, kSoundFar,
                             m_audio->Volumes().effects.GetVolume(), nullptr);
}

// Uses the release path of Attach, so pooled and unpooled rocks are both handled.
void qxCarRock::OnGameReset()
{
    // A rock on a car goes back with its car; one given to no car would stay registered for ever.
    if (m_car == nullptr)
        Attach(nullptr, false);
}

qxCarRock* GiveCarRock(qxCarRockPool& pool, qxCar* car, uint8_t flag, int32_t handle)
{
    qxCarRock* const rock = pool.Take();
    rock->SetPool(&pool);
    // Set before the car gets the rock, because Attach reads the flag to decide on the sound.
    rock->flag = flag;
    // Registered before SetSpecial, so a refused handle leaves the car with the special it had.
    if (!pool.AddWithHandle(rock, handle))
    {
        LogPrint("qxCarRock: the handle %d is not free; no rock is given", handle);
        return nullptr;
    }
    // Without a car the rock is still registered and returned, and stays so until the game reset
    // releases it.
    if (car != nullptr)
        car->SetSpecial(rock);
    return rock;
}

qxCarRock* GiveCarRockNewHandle(qxCarRockPool& pool, qxCar* car, uint8_t flag)
{
    return GiveCarRock(pool, car, flag, pool.GetManager().AllocateHandle());
}

// qxCarRock: the special a pickup or the script gives a car. It only makes a sound when it is given; while the
// car carries it the car counts as carrying the rock. Rocks are pooled: released, one goes back to its pool
// and the next giver takes it again.
#pragma once

#include "effects/qxEntityPool.h"
#include "vehicles/qxCarSpecial.h"

#include <cstdint>

class qxAudioDevice;
class qxCar;

class qxCarRock : public qxCarSpecial, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxCarRock)
    QX_DECLARE_MESSAGE_MAP(qxCarRock, qxCarSpecial)

  public:
    static constexpr float kSoundNear = 100.0f;
    static constexpr float kSoundFar = 250.0f;

    // Null audio: a silent rock.
    explicit qxCarRock(qxAudioDevice* audio);

    // With a car: "Rock.WAV" at the car, unless the rock replaces a rock and was given with the flag set.
    // Null: the rock leaves its manager and goes back to its pool (only when it was registered, so a second
    // release never pools it twice).
    void Attach(qxCar* car, bool sameKind) override;
    // The rock has no on state.
    void On() override { on = 0; }
    void Off() override {}

    // The pool that takes it back at release; null for a rock kept by its maker.
    void SetPool(qxEntityPool<qxCarRock>* pool) { m_pool = pool; }

    // Set by the giver.
    uint8_t flag = 0;

  private:
    void OnGameReset();

    qxAudioDevice* m_audio;
    qxEntityPool<qxCarRock>* m_pool = nullptr;
};

using qxCarRockPool = qxEntityPool<qxCarRock>;

// The rock under the handle, given to the car when there is one (qxCar::SetSpecial). Null, with a log line,
// for a handle that is 0 or taken; the rock then stays in the pool, so a repeated gift never installs a rock
// twice.
qxCarRock* GiveCarRock(qxCarRockPool& pool, qxCar* car, uint8_t flag, int32_t handle);
// The same under a fresh handle of the pool's manager.
qxCarRock* GiveCarRockNewHandle(qxCarRockPool& pool, qxCar* car, uint8_t flag);

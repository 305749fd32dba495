// qxMixChannel: attaching data and turning volume and pan into integer gains.
#include "audio/qxMixChannel.h"

#include "audio/qxSoundData.h"

#include <cmath>

// Ties a channel to counted sound data and derives its gains from volume and pan. Attach does not
// give back data held before, so Detach must come first on a channel in use.
void qxMixChannel::Attach(qxSoundData* newData)
{
    ++newData->useCount;
    data = newData;
    priority = 0.0f;
    // Must follow the store of data, whose sample width sets the gain scale.
    SetVolumePan(1.0f, 0.0f);
    pitch = 1.0f;
    position = 0;
}

void qxMixChannel::Detach()
{
    // The exchange hands the pointer to one caller, so repeated calls lower the count once.
    qxSoundData* const old = data.exchange(nullptr);
    if (old != nullptr)
        --old->useCount;
}

void qxMixChannel::SetVolumePan(float newVolume, float newPan)
{
    newVolume = std::isnan(newVolume) ? 0.0f : std::fmin(std::fmax(newVolume, 0.0f), 1.0f);
    newPan = std::isnan(newPan) ? 0.0f : std::fmin(std::fmax(newPan, -1.0f), 1.0f);
    volume = newVolume;
    pan = newPan;
    if (newVolume <= 0.0f)
    {
        function = qxMixFunction::Silent;
        return;
    }
    // Pan lowers the opposite side: volume 0.8 with pan 0.5 gives left 0.4 and right 0.8.
    const float left = newPan > 0.0f ? newVolume * (1.0f - newPan) : newVolume;
    const float right = newPan > 0.0f ? newVolume : newVolume * (1.0f + newPan);
    const qxSoundData* const current = data;
    if (current != nullptr && current->bits16)
    {
        leftGain = static_cast<int32_t>(left * 65535.0f);
        rightGain = static_cast<int32_t>(right * 65535.0f);
        function = current->stereo ? qxMixFunction::Stereo16 : qxMixFunction::Mono16;
    }
    else
    {
        leftGain = static_cast<int32_t>(left * 255.0f);
        rightGain = static_cast<int32_t>(right * 255.0f);
    }
}

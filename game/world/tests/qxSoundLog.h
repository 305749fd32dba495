// A test audio device that notes the 3-D one-shots asked for (name, place, distances) and plays them through
// the silent output as the game would.
#pragma once

#include "world/tests/qxForwardingAudioDevice.h"

#include "base/qxVector3.h"

#include <cstdint>
#include <string>
#include <vector>

class qxSoundLog : public qxForwardingAudioDevice
{
  public:
    struct Played
    {
        std::string name;
        qxVector3 position;
        float nearDistance;
        float farDistance;
    };

    void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                     float volume, qxSoundHandle* handle) override
    {
        played.push_back({ToUtf8(name), position, minDistance, maxDistance});
        qxForwardingAudioDevice::PlaySound3D(name, position, minDistance, maxDistance, volume, handle);
    }

    // How often the sound of that name was asked for.
    int32_t Count(const std::string& name) const
    {
        int32_t count = 0;
        for (const Played& p : played)
            count += p.name == name ? 1 : 0;
        return count;
    }

    std::vector<Played> played;
};

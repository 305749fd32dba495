// What the car-type tests load types with: an empty temporary game folder (current and mounted), the
// recording video device, and an audio device that counts the voices made and released by name, and notes
// the one-shots played at a place, over a real, silent one.
#pragma once

#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "tools/SampleCars.h"
#include "tools/SampleModels.h"
#include "world/tests/qxForwardingAudioDevice.h"

#include "base/qxMemoryWriter.h"
#include "core/qxNullVideoDevice.h"
#include "vehicles/qxCarType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class qxCountingAudioDevice : public qxForwardingAudioDevice
{
  public:
    void ReleaseVoice(qxSoundInstance* instance) override
    {
        ++released;
        qxForwardingAudioDevice::ReleaseVoice(instance);
    }
    qxSoundInstance* CreateSound(const qxString& name, bool is3D, bool streamed, bool flag) override
    {
        created.push_back(ToUtf8(name) + (is3D ? " 3-D" : " 2-D"));
        return qxForwardingAudioDevice::CreateSound(name, is3D, streamed, flag);
    }
    void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                     float volume, qxSoundHandle* handle) override
    {
        oneShots.push_back({ToUtf8(name), position, minDistance, maxDistance});
        qxForwardingAudioDevice::PlaySound3D(name, position, minDistance, maxDistance, volume, handle);
    }

    // A one-shot played at a place.
    struct OneShot
    {
        std::string name;
        qxVector3 position;
        float minDistance;
        float maxDistance;
    };
    std::vector<std::string> created;
    int32_t released = 0;
    std::vector<OneShot> oneShots;
};

class qxCarTypeTest : public ::testing::Test
{
  protected:
    void SetUp() override { MountGameFolder(); }

    // A type loaded in full from the folder.
    std::unique_ptr<qxCarType> Load(const char16_t* file, bool dataOnly = false)
    {
        auto type = std::make_unique<qxCarType>();
        type->Load(file, dataOnly, services);
        return type;
    }

    // Writes bytes at a game path ('\' separators).
    void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::string osPath = path;
        for (char& c : osPath)
            c = c == '\\' ? '/' : c;
        folder.Write(osPath, bytes);
    }

    static std::vector<uint8_t> CarTypeBytes(const qxCarSettings& settings, int32_t version = kCarTypeFileVersion)
    {
        qxMemoryWriter out;
        WriteCarTypeFile(out, settings, version);
        return out.Bytes();
    }

    // The audio device goes after the types that hold its voices: members are destroyed in reverse order.
    qxTestFolder folder;
    qxNullVideoDevice video;
    qxCountingAudioDevice audio;
    qxCarTypeServices services{&video, &audio};
};

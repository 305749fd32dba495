// What the car-type tests load types with: an empty temporary game folder (current and mounted), the
// recording video device, and an audio device that counts the voices made and released by name over a real,
// silent one.
#pragma once

#include "DS8Audio.h"
#include "SampleCars.h"
#include "SampleModels.h"
#include "qxLogCapture.h"
#include "qxTestFolder.h"

#include "base/qxMemoryWriter.h"
#include "core/qxNullVideoDevice.h"
#include "vehicles/qxCarType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class qxCountingAudioDevice : public qxAudioDevice
{
  public:
    bool Init(const qxAudioSettings* settings, void* window) override { return m_real.Init(settings, window); }
    void Update(float step) override { m_real.Update(step); }
    void SetMaxVoices(int32_t count) override { m_real.SetMaxVoices(count); }
    qxSoundInstance* CreateVoice(qxSoundRequest& request) override { return m_real.CreateVoice(request); }
    void ReleaseVoice(qxSoundInstance* instance) override
    {
        ++released;
        m_real.ReleaseVoice(instance);
    }
    void PlayOneShot3D(qxSoundRequest& request, const qxVector3& position, float minDistance, float maxDistance,
                       float volume, qxSoundHandle* handle) override
    {
        m_real.PlayOneShot3D(request, position, minDistance, maxDistance, volume, handle);
    }
    void PlayOneShot(qxSoundRequest& request, float volume, qxSoundHandle* handle) override
    {
        m_real.PlayOneShot(request, volume, handle);
    }
    void DetachHandle(qxSoundHandle* handle) override { m_real.DetachHandle(handle); }
    void SetActive(float active) override { m_real.SetActive(active); }
    void SetTimeScale(float scale) override { m_real.SetTimeScale(scale); }
    void SetListenerPosition(const qxVector3& position) override { m_real.SetListenerPosition(position); }
    void SetListenerOrientation(const qxQuaternion& orientation) override
    {
        m_real.SetListenerOrientation(orientation);
    }
    void SetListenerVelocity(const qxVector3& velocity) override { m_real.SetListenerVelocity(velocity); }
    bool ResolveSound(const qxString& name, qxSoundRequest& request) override
    {
        return m_real.ResolveSound(name, request);
    }
    qxSoundInstance* CreateSound(const qxString& name, bool is3D, bool streamed, bool flag) override
    {
        created.push_back(ToUtf8(name) + (is3D ? " 3-D" : " 2-D"));
        return m_real.CreateSound(name, is3D, streamed, flag);
    }
    void PlaySound(const qxString& name, float volume, qxSoundHandle* handle) override
    {
        m_real.PlaySound(name, volume, handle);
    }
    void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                     float volume, qxSoundHandle* handle) override
    {
        m_real.PlaySound3D(name, position, minDistance, maxDistance, volume, handle);
    }

    std::vector<std::string> created;
    int32_t released = 0;

  private:
    DS8Audio m_real{qxPcmOutputKind::SilentManual};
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

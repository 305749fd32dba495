// qxSoundInstance: a voice's operations over its mixer channel.
#include "audio/qxSoundInstance.h"

#include "audio/DS8Audio.h"
#include "audio/qxSoundData.h"
#include "audio/qxSoundDecoder.h"
#include "audio/qxSoundStream.h"
#include "audio/qxVolumeGroup.h"

#include <cmath>

// Drives one mixer channel for game code: data is attached to the channel, Play puts the channel
// into the device's mixer and Stop takes it out, both under the mixer's lock. With a stream, the
// channel circles over the ring, and seeking, position and length go to the decoder instead. While
// a 3-D block exists, the volume, pan and pitch setters leave the channel alone.
qxSoundInstance::qxSoundInstance(DS8Audio* device) : m_device(device)
{
}

qxSoundInstance::~qxSoundInstance()
{
    // Leaving the group calls SetVolume, which uses the channel and the 3-D block, so this comes
    // before either is torn down.
    DetachFromParent();
    {
        qxLockGuard guard(m_device->Mixer().Lock());
        m_device->Mixer().RemoveChannel(&m_channel);
        m_channel.playing = false;
    }
    // Joins the streaming thread, which reads the channel and writes the data.
    m_stream.reset();
    m_3d.reset();
    // Has to follow the join, because Refill reads the channel's data pointer on the streaming
    // thread.
    m_channel.Detach();
    // An instance its owner deletes directly must not stay behind in the device's list.
    m_device->ForgetVoice(this);
}

void qxSoundInstance::SetVolume(float volume)
{
    volume = std::isnan(volume) ? 0.0f : std::fmin(std::fmax(volume, 0.0f), 1.0f);
    m_ownVolume = volume;
    // An own volume of 0.5 in a group whose effective volume is 0.8 gives 0.4.
    m_effectiveVolume = m_parent != nullptr ? volume * m_parent->GetVolume() : volume;
    if (m_3d == nullptr)
        m_channel.SetVolumePan(m_effectiveVolume, m_channel.pan);
}

float qxSoundInstance::GetVolume()
{
    return m_ownVolume;
}

qxSoundInstance* qxSoundInstance::Clone()
{
    // The clone starts outside any volume group, whatever group this instance is in.
    auto* const clone = new qxSoundInstance(m_device);
    if (qxSoundData* const data = m_channel.data)
        clone->AttachData(data);
    if (m_3d != nullptr)
        clone->Enable3D();
    return clone;
}

void qxSoundInstance::Play(bool loop)
{
    qxLockGuard guard(m_device->Mixer().Lock());
    if (m_stream != nullptr)
    {
        // The ring loops forever; the decoder decides whether the file starts over. Not looping means one
        // pass through the file.
        m_channel.loopCount = -1;
        m_stream->Decoder()->SetLoop(loop ? -1 : 0);
    }
    else
        m_channel.loopCount = loop ? -1 : 1;
    if (!m_channel.playing)
    {
        m_channel.playing = true;
        // The setters skip a 3-D sound's channel, so the device brings it up to date before the
        // mixer gets it.
        if (m_3d != nullptr)
            m_device->Update3D(*this);
        m_device->Mixer().AddChannel(&m_channel);
    }
}

void qxSoundInstance::Stop()
{
    qxLockGuard guard(m_device->Mixer().Lock());
    m_device->Mixer().RemoveChannel(&m_channel);
    m_channel.playing = false;
}

void qxSoundInstance::Rewind()
{
    m_channel.position = 0;
}

void qxSoundInstance::StopAndRewind()
{
    Stop();
    Rewind();
}

void qxSoundInstance::SetPitch(float pitch)
{
    // A NaN ends up as 0.1, since fmax returns its other argument.
    m_pitch = std::fmin(std::fmax(pitch, 0.1f), 10.0f);
    if (m_3d == nullptr)
        m_channel.pitch = m_pitch;
}

void qxSoundInstance::SetIgnoreTimeScale(bool ignore)
{
    m_channel.ignoreTimeScale = ignore;
}

void qxSoundInstance::SetPriority(float priority)
{
    m_channel.priority = priority;
}

void qxSoundInstance::SetPosition(float seconds)
{
    if (std::isnan(seconds))
        seconds = 0.0f;
    if (m_stream != nullptr)
    {
        m_stream->Decoder()->Seek(seconds);
        if (!m_channel.playing)
        {
            m_channel.position = 0;
            const qxSoundData* const ring = m_channel.data;
            // Filling restarts a quarter into the ring: with 22050 frames that is 5512, ahead of
            // position 0, so the next Refill asks for the 16538 frames up to the ring's end.
            m_stream->fillPosition = ring != nullptr ? ring->frameCount / 4 : 0;
        }
        return;
    }
    const qxSoundData* const data = m_channel.data;
    if (data == nullptr || data->frameCount <= 0)
    {
        m_channel.position = 0;
        return;
    }
    // Outside the sound the mixer would read before or after the data.
    const float frame = static_cast<float>(data->sampleRate) * seconds;
    const float last = static_cast<float>(data->frameCount - 1);
    // Limited as a float, because converting an out-of-range float to int is undefined. With 44100
    // frames at 22050 Hz, 1.5 s gives frame 33075 and 5 s gives 44099.
    m_channel.position = frame > 0.0f ? static_cast<int32_t>(std::fmin(frame, last)) : 0;
}

float qxSoundInstance::GetPosition()
{
    if (m_stream != nullptr)
        return m_stream->Decoder()->GetPosition();
    const qxSoundData* const data = m_channel.data;
    if (data == nullptr || data->sampleRate <= 0)
        return 0.0f;
    return static_cast<float>(m_channel.position) / static_cast<float>(data->sampleRate);
}

float qxSoundInstance::GetLength()
{
    if (m_stream != nullptr)
        return m_stream->Decoder()->GetLength();
    const qxSoundData* const data = m_channel.data;
    return data != nullptr ? data->LengthSeconds() : 0.0f;
}

bool qxSoundInstance::IsPlaying()
{
    return m_channel.playing;
}

void qxSoundInstance::Disable3D()
{
    m_3d.reset();
}

void qxSoundInstance::Enable3D()
{
    if (m_3d == nullptr)
        m_3d = std::make_unique<qxSound3D>();
}

void qxSoundInstance::SetPan(float pan)
{
    // Without the NaN test, fmax would turn a NaN into -1 instead of the centre.
    pan = std::isnan(pan) ? 0.0f : std::fmin(std::fmax(pan, -1.0f), 1.0f);
    if (m_3d == nullptr)
        m_channel.SetVolumePan(m_channel.volume, pan);
}

void qxSoundInstance::Set3DDistances(float minDistance, float maxDistance)
{
    if (m_3d == nullptr)
        return;
    m_3d->minDistance = minDistance;
    m_3d->maxDistance = maxDistance;
    m_3d->maxDistanceSq = maxDistance * maxDistance;
}

void qxSoundInstance::Get3DDistances(float& minDistance, float& maxDistance)
{
    // A 2-D instance leaves both references untouched, so the caller must set them beforehand.
    if (m_3d == nullptr)
        return;
    minDistance = m_3d->minDistance;
    maxDistance = m_3d->maxDistance;
}

void qxSoundInstance::Set3DPosition(const qxVector3& position)
{
    if (m_3d != nullptr)
        m_3d->position = position;
}

void qxSoundInstance::Set3DVelocity(const qxVector3& velocity)
{
    if (m_3d != nullptr)
        m_3d->velocity = velocity;
}

void qxSoundInstance::AttachData(qxSoundData* data)
{
    m_channel.Attach(data);
}

void qxSoundInstance::SetStream(std::unique_ptr<qxSoundStream> stream)
{
    // The stream's constructor already reads the ring through this instance's channel, so
    // AttachData has to come before the stream is made.
    m_stream = std::move(stream);
}

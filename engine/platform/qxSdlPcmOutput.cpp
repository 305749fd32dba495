// qxSdlPcmOutput: the PCM output over an SDL audio device, and the factory that chooses an output.
#include "platform/qxSdlPcmOutput.h"

#include "platform/qxSilentPcmOutput.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

// Feeds an SDL audio device from a pull function: SDL's audio thread enters Callback, which passes
// the buffer to the function stored by Open. Init has to succeed before Open, and an opened device
// stays paused until Start. Lock and Unlock keep the callback out while the caller changes data it
// reads. Once IsLost reports true, Reopen opens a device again with the remembered format and
// function. The factory chooses between this output and a silent one.
qxSdlPcmOutput::~qxSdlPcmOutput()
{
    Close();
    if (m_initialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool qxSdlPcmOutput::Init()
{
    // Repeated calls take just one reference on the subsystem, which matches the single quit in
    // the destructor.
    if (!m_initialised)
        m_initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return m_initialised;
}

bool qxSdlPcmOutput::Open(const qxPcmFormat& format, qxPcmPull pull, void* user)
{
    // The old device's thread has to end before the pull function and its user pointer are
    // replaced below.
    Close();
    if (!m_initialised)
        return false;
    m_format = format;
    m_pull = pull;
    m_user = user;

    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof(want));
    want.freq = format.sampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = static_cast<Uint16>(format.chunkFrames);
    want.callback = &qxSdlPcmOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have;
    std::memset(&have, 0, sizeof(have));
    // No allowed changes: SDL converts our format to the hardware's behind the callback.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0)
        return false;
    // Bytes per callback as SDL settled them: 1024 frames of 16-bit stereo make 1024 * 2 * 2 =
    // 4096.
    m_chunkBytes = static_cast<int32_t>(have.size);
    return true;
}

void qxSdlPcmOutput::Start()
{
    if (m_device != 0)
    {
        SDL_PauseAudioDevice(m_device, 0);
        m_started = true;
    }
}

void qxSdlPcmOutput::Stop()
{
    if (m_device != 0)
    {
        // Pausing takes the device lock, so the callback is not running once it returns.
        SDL_PauseAudioDevice(m_device, 1);
        m_started = false;
    }
}

void qxSdlPcmOutput::Close()
{
    if (m_device != 0)
    {
        // Joins SDL's audio thread.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    m_started = false;
    m_chunkBytes = 0;
}

void qxSdlPcmOutput::Lock()
{
    if (m_device != 0)
        SDL_LockAudioDevice(m_device);
}

void qxSdlPcmOutput::Unlock()
{
    if (m_device != 0)
        SDL_UnlockAudioDevice(m_device);
}

bool qxSdlPcmOutput::IsLost() const
{
    // A removed device is reported as stopped while we still want it playing.
    return m_device != 0 && m_started && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
}

bool qxSdlPcmOutput::Reopen()
{
    // Read before Open, whose Close resets the flag.
    const bool wasStarted = m_started;
    const qxPcmPull pull = m_pull;
    void* const user = m_user;
    if (!Open(m_format, pull, user))
        return false;
    if (wasStarted)
        Start();
    return true;
}

void qxSdlPcmOutput::Callback(void* user, uint8_t* stream, int len)
{
    auto* const self = static_cast<qxSdlPcmOutput*>(user);
    // SDL leaves filling the buffer to the callback, so without a pull function silence is
    // written.
    if (self->m_pull != nullptr)
        self->m_pull(self->m_user, stream, len);
    else
        std::memset(stream, 0, static_cast<size_t>(len));
}

std::unique_ptr<qxPcmOutput> CreatePcmOutput(qxPcmOutputKind kind)
{
    if (kind == qxPcmOutputKind::Automatic)
    {
        // The environment is consulted only for Automatic; a kind named by the caller stands.
        const char* const choice = std::getenv("MORVANE_AUDIO");
        kind = choice != nullptr && std::strcmp(choice, "none") == 0 ? qxPcmOutputKind::Silent : qxPcmOutputKind::Sdl;
    }
    switch (kind)
    {
    case qxPcmOutputKind::Sdl:
        return std::make_unique<qxSdlPcmOutput>();
    case qxPcmOutputKind::SilentManual:
        return std::make_unique<qxSilentPcmOutput>(false);
    case qxPcmOutputKind::Silent:
    case qxPcmOutputKind::Automatic:
        break;
    }
    return std::make_unique<qxSilentPcmOutput>(true);
}

// qxMoviePlayer: one intro movie through the decoder of the platform layer, read over the engine's file
// sources and shown through the engine's devices.
#include "app/qxMoviePlayer.h"

#include "app/qxMovieSound.h"
#include "audio/qxMixer.h"
#include "audio/qxSoundInstance.h"
#include "audio/qxSoundRequest.h"
#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxStream.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "core/qxWindow.h"
#include "core/qxWindowHandler.h"
#include "platform/qxMovieDecoder.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{

// Virtual keys that stop a movie: Esc and Enter (the window reports keypad Enter as Enter too).
constexpr uint64_t kEscape = 27;
constexpr uint64_t kEnter = 13;
// The longest wait between two looks at the window's messages.
constexpr double kPumpInterval = 0.01;
// A streamed voice plays what it is given about a second later (its ring is one second long), so the sound is
// decoded that far ahead of the pictures; and its ring starts with a silent quarter, so the pictures start a
// quarter of a second after the voice.
constexpr double kSoundLead = 1.0;
constexpr double kSoundStartDelay = 0.25;

// Ends the movie from the keyboard. It holds a reference to the player's own m_playing, so a key
// handled while messages are pumped is seen by the very next check in KeepGoing. The player must
// therefore outlive it.
class qxMovieKeyHandler final : public qxWindowHandler
{
  public:
    explicit qxMovieKeyHandler(bool& playing) : m_playing(playing) { ids = {qxWM_KEYDOWN}; }

    int32_t Handle(qxWindow*, int32_t, uint64_t wParam, int64_t) override
    {
        if (wParam == kEscape || wParam == kEnter)
            m_playing = false;
        return 0;
    }

  private:
    bool& m_playing;
};

// The decoder reads the engine stream; the stream's positions are 32-bit.
qxMovieSource SourceOver(qxStream* stream)
{
    // The source keeps the bare stream pointer in its callbacks, so the stream must live as long
    // as the decoder that reads through it.
    qxMovieSource source;
    source.size = stream->GetSize();
    source.read = [stream](uint8_t* buffer, int32_t count) { return stream->Read(buffer, count); };
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. With a size of 1000, offset -100 from the end gives 900, while offset 1 from the end
    // gives 1001 and is refused with -1, leaving the position where it was.
    source.seek = [stream](int64_t offset, int32_t origin) -> int64_t {
        const int64_t size = stream->GetSize();
        const int64_t base = origin == 0 ? 0 : origin == 1 ? stream->Tell() : size;
        const int64_t target = base + offset;
        if (target < 0 || target > size)
            return -1;
        stream->Seek(static_cast<int32_t>(target), 0);
        return stream->Tell();
    };
    return source;
}

} // namespace

// Fills the setup with the engine's devices and real time. The keepPlaying callback holds the
// engine by reference, so the engine must outlive the setup. The clock is a steady one because
// pictures are timed by differences, which a change of the system time must not disturb.
qxMoviePlayerSetup qxMoviePlayerSetup::FromEngine(qxEngine& engine)
{
    qxMoviePlayerSetup setup;
    setup.video = engine.GetVideoDevice();
    setup.sprites = engine.GetVideoDevice() != nullptr ? engine.CreateSpriteBatch() : nullptr;
    setup.audio = engine.GetAudioDevice();
    setup.clock = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    setup.sleep = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    setup.keepPlaying = [&engine] { return engine.IsRunning(); };
    return setup;
}

// Scales by the smaller of the two ratios, so the whole picture fits, and centres it. A 640x480
// movie on a 1920x1080 screen has ratios 3 and 2.25: it becomes 1440x1080 with its left edge at
// 240 and its right at 1680. A size of zero or less gives a default rectangle and avoids the
// division.
qxRect FitMovieRect(int32_t movieWidth, int32_t movieHeight, int32_t screenWidth, int32_t screenHeight)
{
    if (movieWidth <= 0 || movieHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return {};
    const float scale = std::min(static_cast<float>(screenWidth) / static_cast<float>(movieWidth),
                                 static_cast<float>(screenHeight) / static_cast<float>(movieHeight));
    const float width = static_cast<float>(movieWidth) * scale;
    const float height = static_cast<float>(movieHeight) * scale;
    const float left = (static_cast<float>(screenWidth) - width) * 0.5f;
    const float top = (static_cast<float>(screenHeight) - height) * 0.5f;
    return {left, top, left + width, top + height};
}

qxMoviePlayer::qxMoviePlayer(qxMoviePlayerSetup setup) : m_setup(std::move(setup))
{
}

qxMoviePlayer::~qxMoviePlayer()
{
    Close();
}

bool qxMoviePlayer::Open(const qxString& fileName)
{
    // The previous movie goes first, while the stream its decoder reads from still exists.
    Close();
    m_name = fileName;
    m_stream = OpenFile(fileName);
    if (m_stream == nullptr)
    {
        LogWarning("qxMoviePlayer: %s skipped: the file cannot be opened", fileName);
        return false;
    }
    std::string error;
    // The mixer's rate is also the one Play gives the sound queue's decoder, so both ends agree;
    // without an audio device 0 is passed.
    const int32_t rate = m_setup.audio != nullptr ? qxMixer::kSampleRate : 0;
    m_decoder = qxMovieDecoder::Open(SourceOver(m_stream.get()), rate, error);
    if (m_decoder == nullptr)
    {
        LogWarning("qxMoviePlayer: %s skipped: %s", fileName, qxString(error.c_str()));
        m_stream.reset();
        return false;
    }
    m_playing = true;
    return true;
}

// The one place that decides whether the movie continues. Messages are pumped before the flag is
// read, so a key takes effect at once. A closing program also sets m_stoppedByClose, which tells
// it apart from a movie skipped by key; without a keepPlaying callback only the flag counts.
bool qxMoviePlayer::KeepGoing(qxWindow* window)
{
    if (window != nullptr)
        window->PumpMessages();
    if (m_setup.keepPlaying && !m_setup.keepPlaying())
    {
        m_stoppedByClose = true;
        m_playing = false;
    }
    return m_playing;
}

// Waits in short slices so that keys and closing are noticed: 0.025 seconds left means sleeps of
// about 0.01, 0.01 and 0.005. If the time has already passed, the loop is skipped but the messages
// are still looked at once. Without a clock there is no waiting at all.
bool qxMoviePlayer::WaitUntil(double due, qxWindow* window)
{
    if (!m_setup.clock)
        return KeepGoing(window);
    for (double now = m_setup.clock(); now < due; now = m_setup.clock())
    {
        if (!KeepGoing(window))
            return false;
        if (m_setup.sleep)
            m_setup.sleep(std::min(due - now, kPumpInterval));
    }
    return KeepGoing(window);
}

// Plays the opened movie to its end or until it is stopped, and blocks meanwhile. m_playing is
// false afterwards, so another call returns at once until Open succeeds again.
void qxMoviePlayer::Play(qxWindow* window)
{
    m_framesShown = 0;
    m_stoppedByClose = false;
    if (m_decoder == nullptr || !m_playing)
        return;
    m_keyHandler = std::make_unique<qxMovieKeyHandler>(m_playing);
    if (window != nullptr)
        window->AddHandler(m_keyHandler.get());
    std::vector<int16_t> pcm;
    double delay = 0.0;
    if (m_setup.audio != nullptr && m_decoder->HasAudio())
    {
        // The voice's first refill, made as it is created, finds the sound's start waiting.
        m_sound = std::make_shared<qxMovieSoundQueue>();
        m_decoder->ReadAhead(kSoundLead);
        m_decoder->TakeAudio(pcm);
        m_sound->Push(pcm, kMaxQueuedSamples);
        qxSoundRequest request;
        request.name = m_name;
        request.streamed = true;
        // The queue is shared: the loop below pushes into it and the voice's decoder holds its own
        // reference to it.
        request.decoder = std::make_unique<qxMovieSound>(m_sound, qxMixer::kSampleRate);
        m_voice = m_setup.audio->CreateVoice(request);
        if (m_voice != nullptr)
        {
            m_voice->Play(false);
            // Only a voice that was really created delays the pictures; otherwise the movie starts
            // at once, without sound.
            delay = kSoundStartDelay;
        }
    }

    // Every picture is due at this fixed start plus its own time, so a late one does not push back
    // those after it. With the clock at 100 and a delay of 0.25, the picture at 2 seconds is due
    // at 102.25.
    const double start = (m_setup.clock ? m_setup.clock() : 0.0) + delay;
    qxMovieFrame frame;
    bool stopReported = false;
    while (KeepGoing(window))
    {
        if (m_sound != nullptr)
            m_decoder->ReadAhead(kSoundLead);
        const bool more = m_decoder->NextFrame(frame);
        // The sound up to this picture, and at the end the sound that follows the last one.
        pcm.clear();
        m_decoder->TakeAudio(pcm);
        if (m_sound != nullptr && !pcm.empty())
            m_sound->Push(pcm, kMaxQueuedSamples);
        if (!more)
        {
            // An empty error means the movie simply reached its end, and no warning is given.
            stopReported = !m_decoder->GetError().empty();
            if (stopReported)
                LogWarning("qxMoviePlayer: %s stops: %s", m_name, qxString(m_decoder->GetError().c_str()));
            break;
        }
        // A stop during the wait leaves the loop before the picture is shown or counted.
        if (!WaitUntil(start + frame.time, window))
            break;
        ShowFrame(frame);
        ++m_framesShown;
    }

    // One line for a damaged movie: the stop line when it could not go on, else what was found.
    if (!stopReported && !m_decoder->GetDamage().empty())
        LogWarning("qxMoviePlayer: %s is damaged: %s", m_name, qxString(m_decoder->GetDamage().c_str()));

    m_playing = false;
    // The window is given the handler's bare pointer, so it is removed there before the handler is
    // destroyed.
    if (window != nullptr)
        window->RemoveHandler(m_keyHandler.get());
    m_keyHandler.reset();
    if (m_voice != nullptr)
    {
        m_setup.audio->ReleaseVoice(m_voice);
        m_voice = nullptr;
    }
    m_sound.reset();
}

void qxMoviePlayer::ShowFrame(const qxMovieFrame& frame)
{
    qxVideoDevice* const video = m_setup.video;
    if (video == nullptr)
        return;
    // The texture is kept from picture to picture and made anew only for the first one or when the
    // size changes.
    if (m_texture == nullptr || m_texture->GetImageWidth() != frame.width ||
        m_texture->GetImageHeight() != frame.height)
    {
        m_texture.reset();
        qxTextureDesc desc;
        desc.format = qxFormatA8R8G8B8;
        desc.kind = qxTexture2D;
        desc.imageWidth = desc.surfaceWidth = frame.width;
        desc.imageHeight = desc.surfaceHeight = frame.height;
        desc.levels = 1;
        desc.dynamic = true;
        m_texture.reset(video->CreateTexture(desc));
        if (m_texture == nullptr)
            return;
    }
    const qxIntRect whole{0, 0, frame.width, frame.height};
    // The pitch is four bytes a pixel, so a row of 640 pixels takes 2560 bytes.
    m_texture->Upload(whole, 0, {const_cast<uint32_t*>(frame.pixels.data()), frame.width * 4}, qxFormatA8R8G8B8);

    qxIntPoint screen = video->GetBackBufferSize();
    video->BeginScene();
    // Clearing to black gives the bars around a movie whose shape differs from the screen's.
    video->Clear(qxClearTarget, qxColor(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    if (m_setup.sprites != nullptr)
    {
        const qxRect source{0.0f, 0.0f, static_cast<float>(frame.width), static_cast<float>(frame.height)};
        m_setup.sprites->DrawSpriteStretched(m_texture.get(), source,
                                             FitMovieRect(frame.width, frame.height, screen.x, screen.y),
                                             qxColor(1.0f, 1.0f, 1.0f, 1.0f), m_setup.sprites->GetSolidShader());
    }
    video->EndScene();
    video->Present();
}

void qxMoviePlayer::Close()
{
    m_playing = false;
    m_texture.reset();
    // The decoder goes before the stream, since its callbacks point to it.
    m_decoder.reset();
    m_stream.reset();
}

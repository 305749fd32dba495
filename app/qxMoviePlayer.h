// qxMoviePlayer: plays one intro movie in the game window, stopped early by Esc or Enter (keypad Enter too) or
// by the window closing. The start-up opens, plays and closes one player per movie file.
//
// The movie is read through the file sources, so a movie inside the pack plays like a loose one. Pictures go
// to the video device as a texture drawn by the 2-D drawer, scaled to fit the screen with their shape kept;
// sound goes to the audio device as a streamed voice.
#pragma once

#include "base/qxRect.h"
#include "base/qxString.h"

#include <cstdint>
#include <functional>
#include <memory>

class qxAudioDevice;
class qxEngine;
class qxMovieDecoder;
class qxMovieSoundQueue;
class qxSoundInstance;
class qxSpriteBatch;
class qxStream;
class qxTexture;
class qxVideoDevice;
class qxWindow;
class qxWindowHandler;
struct qxMovieFrame;

// What a player draws, sounds and keeps time with. Any device may be null: that part is left out.
struct qxMoviePlayerSetup
{
    qxVideoDevice* video = nullptr;
    qxSpriteBatch* sprites = nullptr;
    qxAudioDevice* audio = nullptr;
    // Seconds from any start.
    std::function<double()> clock;
    // Waits about that many seconds.
    std::function<void(double seconds)> sleep;
    // False once the program is asked to end (its window was closed): playback stops.
    std::function<bool()> keepPlaying;

    // The engine's devices, the system clock, and the engine's running flag; the engine must outlive the player.
    static qxMoviePlayerSetup FromEngine(qxEngine& engine);
};

class qxMoviePlayer
{
  public:
    // Samples of sound waiting for the voice, at most (four seconds at the mixer's rate).
    static constexpr size_t kMaxQueuedSamples = 44100 * 2 * 4;

    explicit qxMoviePlayer(qxMoviePlayerSetup setup);
    ~qxMoviePlayer();

    qxMoviePlayer(const qxMoviePlayer&) = delete;
    qxMoviePlayer& operator=(const qxMoviePlayer&) = delete;

    // True when the movie can be played; otherwise one log line says why.
    bool Open(const qxString& fileName);
    // Plays to the end, or until Esc or Enter, pumping the window's messages meanwhile.
    void Play(qxWindow* window);
    void Close();

    bool IsPlaying() const { return m_playing; }
    // Pictures shown by the last Play.
    int32_t GetFramesShown() const { return m_framesShown; }
    // The last Play ended because the program is to end.
    bool WasStoppedByClose() const { return m_stoppedByClose; }

  private:
    void ShowFrame(const qxMovieFrame& frame);
    // Waits until the clock reaches `due`, pumping messages; false when playback is to stop.
    bool WaitUntil(double due, qxWindow* window);
    bool KeepGoing(qxWindow* window);

    qxMoviePlayerSetup m_setup;
    qxString m_name;
    std::unique_ptr<qxStream> m_stream;
    std::unique_ptr<qxMovieDecoder> m_decoder;
    std::shared_ptr<qxMovieSoundQueue> m_sound;
    std::unique_ptr<qxWindowHandler> m_keyHandler;
    std::unique_ptr<qxTexture> m_texture;
    qxSoundInstance* m_voice = nullptr;
    int32_t m_framesShown = 0;
    bool m_playing = false;
    bool m_stoppedByClose = false;
};

// Where a picture of that size goes on a screen of that size: as large as fits, its shape kept, centred.
qxRect FitMovieRect(int32_t movieWidth, int32_t movieHeight, int32_t screenWidth, int32_t screenHeight);

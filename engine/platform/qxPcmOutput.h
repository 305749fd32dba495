// qxPcmOutput: the sound card as the engine sees it, a 16-bit PCM output that pulls its data through a
// callback on a thread of its own. The real output plays through SDL; the silent one consumes the same data
// at the same pace and drops it, so a machine without a sound card runs the game unchanged.
#pragma once

#include <cstdint>
#include <memory>

// Interleaved signed 16-bit little-endian samples.
struct qxPcmFormat
{
    int32_t sampleRate = 44100;
    int32_t channels = 2;
    // Frames the device asks for at a time (a hint; the device may choose another size).
    int32_t chunkFrames = 512;
};

// Runs on the output's thread with the output's lock held; it must fill all `bytes` bytes.
using qxPcmPull = void (*)(void* user, uint8_t* out, int32_t bytes);

class qxPcmOutput
{
  public:
    virtual ~qxPcmOutput() = default;

    // Brings up the audio system; false when there is none.
    virtual bool Init() = 0;
    // Opens the device with the callback; false when no device accepts the format. Nothing is pulled
    // before Start.
    virtual bool Open(const qxPcmFormat& format, qxPcmPull pull, void* user) = 0;
    virtual void Start() = 0;
    // Pauses the pulling; once it returns the callback is not running.
    virtual void Stop() = 0;
    // Closes the device and ends its thread; safe to call more than once.
    virtual void Close() = 0;
    // The lock the callback runs under, for code that shares data with it.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The size in bytes of one pull as the device chose it; 0 before Open.
    virtual int32_t ChunkBytes() const = 0;
    // True when the device went away (unplugged); Reopen tries to open it again with the same callback.
    virtual bool IsLost() const = 0;
    virtual bool Reopen() = 0;
    // True for the silent output.
    virtual bool IsSilent() const = 0;
};

enum class qxPcmOutputKind
{
    // The sound card, unless the environment variable MORVANE_AUDIO is "none".
    Automatic,
    Sdl,
    // Pulled at the real-time pace on a thread of its own.
    Silent,
    // Pulled only when its owner calls qxSilentPcmOutput::Pump (tests drive the clock by hand).
    SilentManual,
};

std::unique_ptr<qxPcmOutput> CreatePcmOutput(qxPcmOutputKind kind);

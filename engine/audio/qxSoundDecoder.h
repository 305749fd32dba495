// qxSoundDecoder: what every sound file reader gives the device: a PCM format, a length, and reads that may
// loop back to the start. qxWaveFormat is the format record they share.
#pragma once

#include "base/qxString.h"

#include <atomic>
#include <cstdint>

struct qxWaveFormat
{
    uint16_t formatTag = 0; // 1 = PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

class qxSoundDecoder
{
  public:
    qxSoundDecoder() = default;
    virtual ~qxSoundDecoder() = default;

    qxSoundDecoder(const qxSoundDecoder&) = delete;
    qxSoundDecoder& operator=(const qxSoundDecoder&) = delete;

    // Fills `bytes` bytes of PCM (silence where there is no data) and returns the bytes of real data.
    virtual int32_t Read(void* buffer, int32_t bytes) = 0;
    // Whether the last Read came up short because the data ended with no loop left. A read that failed on
    // damaged data is not the end: the next one goes on behind the damage. A decoder that cannot tell the
    // two apart takes every short read as the end.
    virtual bool IsAtEnd() { return true; }
    // How often the decoder goes back to the start at the end of its data: -1 forever, 0 never.
    virtual void SetLoop(int32_t count) = 0;
    virtual void Seek(float seconds) = 0;
    virtual float GetPosition() = 0;
    virtual float GetLength() = 0;

    qxString name;
    // Written by the main thread (Play) while a streaming thread reads.
    std::atomic<int32_t> loopCount{1};
    qxWaveFormat format;
    // Total PCM bytes.
    int32_t dataLength = 0;
};

// "Default": one second of 16-bit mono silence at 22050 Hz, the stand-in for a sound that cannot be found.
class qxSilenceDecoder final : public qxSoundDecoder
{
  public:
    qxSilenceDecoder();

    int32_t Read(void* buffer, int32_t bytes) override;
    void SetLoop(int32_t) override {}
    void Seek(float) override {}
    float GetPosition() override { return 0.0f; }
    float GetLength() override { return 1.0f; }
};

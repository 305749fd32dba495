// qxWavDecoder: reads uncompressed PCM from a RIFF WAVE file of the one layout the game's files use: "fmt "
// of 16 bytes right after "WAVE", then "data" right after it. The stream stays open for the decoder's life.
// Like the OGG reader it serialises its operations: a streamed sound is read by its streaming thread while
// the main thread seeks or asks for the position.
#pragma once

#include "audio/qxSoundDecoder.h"
#include "base/qxLock.h"
#include "base/qxStream.h"

#include <memory>

class qxWavDecoder final : public qxSoundDecoder
{
  public:
    // Checks the layout; a file that fails prints one line and delivers silence (data length 0).
    qxWavDecoder(const qxString& fileName, std::unique_ptr<qxStream> stream);

    // Loops back to the start of the data while the loop count allows; at the end without loops left the
    // buffer is silence, the count is what was real data and the position stays at the end. A file whose
    // data stops before the length its header gives is reported once, with the data it has.
    int32_t Read(void* buffer, int32_t bytes) override;
    void SetLoop(int32_t count) override { loopCount = count; }
    // Truncated to a byte, not aligned to a frame, and kept inside the data.
    void Seek(float seconds) override;
    float GetPosition() override;
    float GetLength() override;

    bool IsValid() const { return m_valid; }

  private:
    bool ParseHeader();
    void ReportEndsEarly();

    qxLock m_lock;
    std::unique_ptr<qxStream> m_stream;
    int32_t m_dataStart = 0;
    int32_t m_readPosition = 0;
    bool m_valid = false;
    // The header promised more data than the file holds.
    bool m_cutShort = false;
    bool m_damageReported = false;
};

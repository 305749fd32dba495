// qxOggDecoder: decodes an Ogg Vorbis file to 16-bit PCM with vorbisfile, reading through the engine's
// stream (so sounds may lie loose or in the pack). Its operations are serialised by a lock of its own: a
// streaming thread reads while the main thread seeks or asks for the position.
#pragma once

#include "audio/qxSoundDecoder.h"
#include "base/qxLock.h"
#include "base/qxStream.h"

#include <memory>

class qxOggDecoder final : public qxSoundDecoder
{
  public:
    // A file vorbisfile cannot open prints "OGGLOADER: ... is not a valid OGG file" and delivers silence.
    qxOggDecoder(const qxString& fileName, std::unique_ptr<qxStream> stream);
    ~qxOggDecoder() override;

    // At most one decoded packet per call. A damaged part of the file delivers nothing for that call and
    // decoding goes on behind it; only the real end of the file loops or ends. The first damage found is
    // reported with one line naming the file.
    int32_t Read(void* buffer, int32_t bytes) override;
    bool IsAtEnd() override;
    void SetLoop(int32_t count) override { loopCount = count; }
    // A time before the start or past the end leaves the position where it was.
    void Seek(float seconds) override;
    float GetPosition() override;
    float GetLength() override;

    bool IsValid() const { return m_open; }

  private:
    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* source);
    static int SeekCallback(void* source, int64_t offset, int origin);
    static long TellCallback(void* source);
    // One ov_read; reports damage it meets.
    long Decode(char* out, int32_t bytes);
    void ReportDamage(const char* what);

    qxLock m_lock;
    std::unique_ptr<qxStream> m_stream;
    int32_t m_streamPosition = 0;
    // vorbisfile's state, kept opaque so its header stays out of the engine's.
    struct State;
    std::unique_ptr<State> m_state;
    bool m_open = false;
    bool m_atEnd = false;
    bool m_damageReported = false;
};

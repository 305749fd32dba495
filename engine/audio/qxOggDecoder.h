// qxOggDecoder: decodes an Ogg Vorbis file to 16-bit PCM with vorbisfile, reading through the engine's
// stream (so sounds may lie loose or in the pack). Its operations are serialised by a lock of its own: a
// streaming thread reads while the main thread seeks or asks for the position.
#pragma once

#include "qxLock.h"
#include "qxSoundDecoder.h"
#include "qxStream.h"

#include <memory>

class qxOggDecoder final : public qxSoundDecoder
{
  public:
    // A file vorbisfile cannot open prints "OGGLOADER: ... is not a valid OGG file" and delivers silence.
    qxOggDecoder(const qxString& fileName, std::unique_ptr<qxStream> stream);
    ~qxOggDecoder() override;

    // At most one decoded packet per call.
    int32_t Read(void* buffer, int32_t bytes) override;
    void SetLoop(int32_t count) override { loopCount = count; }
    void Seek(float seconds) override;
    float GetPosition() override;
    float GetLength() override;

    bool IsValid() const { return m_open; }

  private:
    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* source);
    static int SeekCallback(void* source, int64_t offset, int origin);
    static long TellCallback(void* source);

    qxLock m_lock;
    std::unique_ptr<qxStream> m_stream;
    int32_t m_streamPosition = 0;
    // vorbisfile's state, kept opaque so its header stays out of the engine's.
    struct State;
    std::unique_ptr<State> m_state;
    bool m_open = false;
};

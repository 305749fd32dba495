// qxSoundStream: plays a long sound (music) without decoding it whole. The instance's data is a one-second
// ring that the mixer loops over forever; a thread of the stream's own refills it from the decoder just
// behind the play position. The decoder's loop count decides whether the file starts over at its end.
#pragma once

#include "base/qxEvent.h"
#include "base/qxThread.h"

#include <atomic>
#include <cstdint>
#include <memory>

class qxSoundDecoder;
class qxSoundInstance;

class qxSoundStream
{
  public:
    // Takes the decoder and starts the streaming thread.
    qxSoundStream(qxSoundInstance* instance, std::unique_ptr<qxSoundDecoder> decoder);
    // Ends the thread and waits for it; the thread ends the decoder as it finishes.
    ~qxSoundStream();

    qxSoundStream(const qxSoundStream&) = delete;
    qxSoundStream& operator=(const qxSoundStream&) = delete;

    qxSoundDecoder* Decoder() const { return m_decoder.get(); }
    // Where the next decoded frame goes in the ring.
    std::atomic<int32_t> fillPosition{0};

    // Refills once (up to four reads); what the thread does each pass.
    void Refill();

  private:
    static int32_t Run(qxThreadHandle* self, void* param);

    qxSoundInstance* const m_instance;
    std::unique_ptr<qxSoundDecoder> m_decoder;
    std::atomic<bool> m_running{true};
    // Lets the destructor cut the thread's sleep short.
    qxEvent m_wake{true};
    std::unique_ptr<qxThread> m_thread;
};

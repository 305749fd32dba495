// qxSdlPcmOutput: the PCM output over an SDL audio device. SDL converts to whatever the hardware takes.
#pragma once

#include "platform/qxPcmOutput.h"

#include <cstdint>

// Holds one SDL device along with the format, pull function and user pointer needed to open it
// again. A device id of 0 means none is open; Start, Stop, Lock and Unlock then do nothing.
class qxSdlPcmOutput final : public qxPcmOutput
{
  public:
    qxSdlPcmOutput() = default;
    ~qxSdlPcmOutput() override;

    bool Init() override;
    bool Open(const qxPcmFormat& format, qxPcmPull pull, void* user) override;
    void Start() override;
    void Stop() override;
    void Close() override;
    void Lock() override;
    void Unlock() override;
    int32_t ChunkBytes() const override { return m_chunkBytes; }
    bool IsLost() const override;
    bool Reopen() override;
    bool IsSilent() const override { return false; }

  private:
    static void Callback(void* user, uint8_t* stream, int len);

    // True while this object holds its reference on SDL's audio subsystem.
    bool m_initialised = false;
    uint32_t m_device = 0;
    bool m_started = false;
    qxPcmFormat m_format;
    qxPcmPull m_pull = nullptr;
    void* m_user = nullptr;
    int32_t m_chunkBytes = 0;
};

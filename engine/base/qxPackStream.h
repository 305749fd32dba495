// qxPackStream: a stream over one entry of the zip pack. It shares the pack's open file with the source and the
// other streams but keeps its own position, buffer and inflate state, so streams read on different threads
// share nothing that changes. A deflated entry reads forward only: seeking back further than the bytes it
// still holds unpacked restarts it.
#pragma once

#include "base/qxPackArchive.h"
#include "base/qxStream.h"

#include <memory>

// zlib's inflate state, defined where it is used so that readers of the pack see no zlib types.
struct qxPackInflate;

class qxPackStream : public qxStream
{
  public:
    // Size -1 when the entry's local header is damaged or does not agree with the directory (with one log line).
    qxPackStream(const qxString& name, std::shared_ptr<const qxPackArchive> archive, const qxPackEntry& entry);
    ~qxPackStream() override;

    // The target is clamped to [0, size]; the skipped bytes are read in small chunks, never into a buffer
    // as large as the distance.
    void Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return m_position; }
    // Damaged data (an inflate error, an entry shorter than its recorded size, a checksum that does not
    // match once the whole entry was read) gives one log line and sets Failed.
    int32_t Read(void* buffer, int32_t count) override;

  private:
    void ReportDamage(const char* what);
    bool ReadHeader();
    void Restart();
    // Refills the input buffer with compressed bytes; false (with the damage reported) when none come.
    bool Refill();
    int32_t ReadStored(uint8_t* out, int32_t count);
    int32_t ReadDeflated(uint8_t* out, int32_t count);
    // The next count bytes of the entry's data into out, checksummed; the end of the entry finishes it.
    int32_t Produce(uint8_t* out, int32_t count);
    // Called once the last byte was produced: the checksum covers the whole entry only now.
    void Finish();

    const std::shared_ptr<const qxPackArchive> m_archive;
    const qxPackEntry m_entry;
    uint64_t m_dataOffset = 0; // of the first compressed byte, from the start of the file
    uint64_t m_inputNext = 0;  // of the next compressed byte not yet in the buffer
    uint64_t m_inputEnd = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_bufferCapacity = 0;
    int32_t m_bufferStart = 0; // unread input is [m_bufferStart, m_bufferEnd)
    int32_t m_bufferEnd = 0;
    std::unique_ptr<qxPackInflate> m_inflate; // made by the first deflated read
    // Unpacked bytes not yet handed out are [m_outputStart, m_outputEnd); the buffer ends at m_produced.
    std::unique_ptr<uint8_t[]> m_output;
    int32_t m_outputCapacity = 0;
    int32_t m_outputStart = 0;
    int32_t m_outputEnd = 0;
    uint32_t m_crc = 0;
    int32_t m_position = 0;  // handed out
    int32_t m_produced = 0;  // read or unpacked, ahead of the position by what the output buffer holds
    bool m_finished = false; // read to the end, or stopped by damage, until a restart
    bool m_damaged = false;
};

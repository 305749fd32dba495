// qxPackStream: a stream over one entry of the zip pack, with its own handle on the archive so streams read
// on different threads share nothing. A deflated entry reads forward only: seeking back restarts it.
#pragma once

#include "qxStream.h"

#include <minizip/unzip.h>
#include <string>

class qxPackStream : public qxStream
{
  public:
    // Size -1 when the entry cannot be opened.
    qxPackStream(const qxString& name, const std::string& packPath, const unz64_file_pos& position);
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
    bool Restart();

    unzFile m_zip = nullptr;
    bool m_entryOpen = false;
    bool m_damaged = false;
    int32_t m_position = 0;
};

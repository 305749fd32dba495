// qxMemoryStream: a stream over bytes held in memory, for data that arrives other than as a file (and for
// feeding readers in tests and fuzz targets).
#pragma once

#include "base/qxStream.h"

#include <cstdint>
#include <vector>

class qxMemoryStream : public qxStream
{
  public:
    // Keeps its own copy of the bytes.
    qxMemoryStream(const qxString& name, const uint8_t* data, int32_t size);
    qxMemoryStream(const qxString& name, std::vector<uint8_t> bytes);

    // The position is clamped to [0, size].
    void Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return m_position; }
    int32_t Read(void* buffer, int32_t count) override;

  private:
    std::vector<uint8_t> m_bytes;
    int32_t m_position = 0;
};

// qxMemoryWriter: a writer into a byte vector, for data built in memory before it is sent or stored (and
// for checking exact bytes in tests).
#pragma once

#include "base/qxWriter.h"

#include <cstdint>
#include <vector>

class qxMemoryWriter : public qxWriter
{
  public:
    explicit qxMemoryWriter(const qxString& name = qxString()) : qxWriter(name) {}

    int32_t Tell() override { return m_position; }
    // A negative position counts as 0.
    void Seek(int32_t position) override { m_position = position > 0 ? position : 0; }
    void Write(const void* data, int32_t size) override;

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  private:
    std::vector<uint8_t> m_bytes;
    int32_t m_position = 0;
};

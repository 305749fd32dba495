// qxWriter: the writing side of every file the program saves, with the typed writes matching qxStream's reads
// (little-endian; narrow strings as an int32 count and the low 8 bits of each character, wide strings as an
// int32 count and UTF-16LE units).
#pragma once

#include "base/qxString.h"

#include <cstdint>

class qxWriter
{
  public:
    virtual ~qxWriter() = default;

    qxWriter(const qxWriter&) = delete;
    qxWriter& operator=(const qxWriter&) = delete;

    // The position's low 32 bits.
    virtual int32_t Tell() = 0;
    // Moves to an absolute position; writing past the end leaves zeros in between.
    virtual void Seek(int32_t position) = 0;
    virtual void Write(const void* data, int32_t size) = 0;
    virtual void Flush() {}

    const qxString& GetName() const { return m_name; }

    void Skip(int32_t n) { Seek(Tell() + n); }

    void WriteByte(uint8_t value);
    void WriteShort(int16_t value);
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    // The low 4 bytes of a 64-bit value (a time or a count held in 64 bits where the file has 32).
    void WriteLow32(int64_t value);
    // count -1 (or any negative) writes the whole text; a count past the text's end is padded with zero
    // characters rather than reading beyond it.
    void WriteString(const qxString& text, int32_t count = -1);
    void WriteWideString(const qxString& text, int32_t count = -1);

  protected:
    explicit qxWriter(const qxString& name) : m_name(name) {}

  private:
    qxString m_name;
};

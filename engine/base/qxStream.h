// qxStream: the reading side of every data file (loose files, pack entries, memory), with the typed reads all
// binary formats of the program are built from. Everything is little-endian.
//
// String formats shared by every file: a narrow string is an int32 count n and n bytes, each byte becoming
// one character by sign extension (0xE9 reads as 0xFFE9, as existing files expect and as the writer turns
// back into the same byte); a wide string is an int32 count n and n UTF-16LE units. Neither has a terminator.
#pragma once

#include "base/qxString.h"

#include <cstdint>

class qxStream
{
  public:
    virtual ~qxStream() = default;

    qxStream(const qxStream&) = delete;
    qxStream& operator=(const qxStream&) = delete;

    // Origin 0 counts from the start, 1 from the current position, 2 from the end (offset added to size).
    virtual void Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell() = 0;
    // Reads up to count bytes and returns how many were read (0 at the end); the rest of the buffer is left
    // as it was.
    virtual int32_t Read(void* buffer, int32_t count) = 0;

    // The name the stream was opened with, for messages.
    const qxString& GetName() const { return m_name; }
    // Total length in bytes; -1 means the file does not exist.
    int32_t GetSize() const { return m_size; }
    // Set once a typed read came up short or met a length larger than what remains; it stays set, so a
    // reader can check once after a whole record.
    bool Failed() const { return m_failed; }

    void Skip(int32_t n) { Seek(n, 1); }

    // The typed reads never return uninitialised bytes: a short read is padded with zeros (and sets Failed).
    uint8_t ReadByte();
    int16_t ReadShort();
    int32_t ReadInt();
    float ReadFloat();
    // A count that is negative or larger than the bytes that remain gives "" with a log line and sets
    // Failed, before anything is allocated.
    qxString ReadString();
    qxString ReadWideString();
    // Reads exactly count bytes; on a short read the rest is zero-filled, Failed is set and false returned.
    bool ReadFully(void* buffer, int32_t count);

    // The narrow string's bytes as characters, each by sign extension.
    static qxString WidenBytes(const uint8_t* bytes, int32_t count);

  protected:
    qxStream(const qxString& name, int32_t size) : m_name(name), m_size(size) {}

    // Bytes between the position and the end (0 when unknown or past the end).
    int64_t Remaining();
    void MarkFailed() { m_failed = true; }

    qxString m_name;
    int32_t m_size;

  private:
    // Reads a string count and checks that count * unitSize bytes remain; -1 when it does not fit.
    int32_t ReadCount(int32_t unitSize);

    bool m_failed = false;
};

// qxCheckedReader: the reads that the mesh, skeleton and animation loaders share. Counts from a file are
// checked against the bytes that remain before anything is sized by them; the first failure sticks, so a
// loader checks once per record and gives up with one message.
#pragma once
#include "base/qxMath.h"
#include "base/qxStream.h"
#include <array>
#include <cstdint>

class qxCheckedReader
{
  public:
    explicit qxCheckedReader(qxStream& stream) : m_stream(stream) {}

    int64_t Remaining() const;
    bool Failed() const { return m_failed || m_stream.Failed(); }
    void Fail() { m_failed = true; }

    int32_t ReadInt() { return m_stream.ReadInt(); }
    uint8_t ReadByte() { return m_stream.ReadByte(); }
    float ReadFloat() { return m_stream.ReadFloat(); }
    // A length that does not fit in what remains fails the reader without the stream's own message: the
    // loader's one line names the damage.
    qxString ReadString();
    qxVector3 ReadVector3();
    qxQuaternion ReadQuaternion();
    qxBox ReadBox();
    bool ReadFully(void* buffer, int32_t count) { return m_stream.ReadFully(buffer, count); }
    // count little-endian 32-bit values read as one block (a stream that inflates a pack entry pays per
    // read, not per byte) into the memory at out: an array of them or of records made only of them. False,
    // with zeros, when they are not all there.
    bool ReadInts(void* out, int32_t count) { return ReadWords(out, count); }
    bool ReadFloats(void* out, int32_t count) { return ReadWords(out, count); }
    void Skip(int32_t count);

    // An int32 count whose records take at least bytesEach bytes each; a negative count or one that cannot
    // fit in what remains fails the reader and gives 0.
    int32_t ReadCount(int64_t bytesEach);
    // The same check for a count read by other means.
    bool CheckCount(int64_t count, int64_t bytesEach);

  private:
    bool ReadWords(void* out, int32_t count);
    // count (at most six) floats read as one block, the rest zero.
    std::array<float, 6> ReadFloatBlock(int32_t count);

    qxStream& m_stream;
    bool m_failed = false;
};

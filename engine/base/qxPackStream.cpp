// qxPackStream: reading one pack entry from its local header on, with zlib for deflated entries, and the
// damage checks a zip reader owes its caller.
#include "base/qxPackStream.h"

#include "base/qxLog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <zlib.h>

struct qxPackInflate
{
    z_stream stream{};
};

namespace
{

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr int64_t kLocalHeaderSize = 30;
// Set when the sizes and checksum follow the data instead of being in the local header.
constexpr uint16_t kDescriptorFlag = 1 << 3;
constexpr uint32_t kInZip64 = 0xFFFFFFFF;
// Compressed bytes read at a time (and the most a stream keeps). A small entry gets a buffer of its own size.
constexpr int64_t kInputChunk = 64 * 1024;
// Local extra fields are rarely longer than this; reading that much after the name usually brings a small
// entry's whole data in with its header, in one read.
constexpr int64_t kExtraAllowance = 64;
// Unpacked bytes made at a time for reads smaller than this: readers of binary files take a value at a time,
// and inflating a few bytes per call costs far more than the bytes. Larger reads inflate into the caller's
// memory directly.
constexpr int32_t kOutputChunk = 16 * 1024;
// Bytes skipped per read when seeking forward.
constexpr int32_t kSkipChunk = 4096;

} // namespace

qxPackStream::qxPackStream(const qxString& name, std::shared_ptr<const qxPackArchive> archive, const qxPackEntry& entry)
    : qxStream(name, -1), m_archive(std::move(archive)), m_entry(entry)
{
    if (m_entry.size > static_cast<uint64_t>(INT32_MAX))
        return;
    if (!ReadHeader())
    {
        ReportDamage("its local header is damaged or does not match the directory");
        return;
    }
    m_size = static_cast<int32_t>(m_entry.size);
}

qxPackStream::~qxPackStream()
{
    if (m_inflate != nullptr)
        inflateEnd(&m_inflate->stream);
}

void qxPackStream::ReportDamage(const char* what)
{
    MarkFailed();
    m_finished = true;
    if (m_damaged)
        return;
    m_damaged = true;
    LogPrint("qxPackStream: ^1%s^7 is damaged in the pack (%s)", m_name, what);
}

bool qxPackStream::ReadHeader()
{
    const uint64_t fileSize = m_archive->GetFileSize();
    if (m_entry.headerOffset >= fileSize || m_entry.compressedSize > fileSize)
        return false;
    m_bufferCapacity = static_cast<int32_t>(std::min<uint64_t>(
        kInputChunk, kLocalHeaderSize + m_entry.nameLength + kExtraAllowance + m_entry.compressedSize));
    m_buffer.reset(new uint8_t[static_cast<size_t>(m_bufferCapacity)]);
    const int64_t got = m_archive->ReadAt(m_buffer.get(), m_bufferCapacity, m_entry.headerOffset);
    if (got < kLocalHeaderSize)
        return false;

    // The local header must agree with the directory, except for the fields an entry written as a stream
    // leaves empty there; its name is not compared, only the name's length.
    const uint8_t* const header = m_buffer.get();
    const uint16_t flags = PackField16(header + 6);
    const bool hasFields = (flags & kDescriptorFlag) == 0;
    const uint32_t compressedSize = PackField32(header + 18);
    const uint32_t size = PackField32(header + 22);
    if (PackField32(header) != kLocalSignature || PackField16(header + 8) != m_entry.method ||
        (hasFields && PackField32(header + 14) != m_entry.crc) ||
        (hasFields && compressedSize != kInZip64 && compressedSize != m_entry.compressedSize) ||
        (hasFields && size != kInZip64 && size != m_entry.size) || PackField16(header + 26) != m_entry.nameLength)
        return false;

    const int64_t headerSize = kLocalHeaderSize + m_entry.nameLength + PackField16(header + 28);
    m_dataOffset = m_entry.headerOffset + static_cast<uint64_t>(headerSize);
    if (m_dataOffset > fileSize || m_entry.compressedSize > fileSize - m_dataOffset)
        return false;
    m_inputEnd = m_dataOffset + m_entry.compressedSize;
    // Whatever of the data came in with the header is kept for the first read.
    if (got > headerSize)
    {
        m_bufferStart = static_cast<int32_t>(headerSize);
        m_bufferEnd = static_cast<int32_t>(std::min<uint64_t>(got, headerSize + m_entry.compressedSize));
    }
    m_inputNext = m_dataOffset + static_cast<uint64_t>(m_bufferEnd - m_bufferStart);
    return true;
}

void qxPackStream::Restart()
{
    m_position = 0;
    m_produced = 0;
    m_outputStart = 0;
    m_outputEnd = 0;
    m_crc = 0;
    m_finished = false;
    m_bufferStart = 0;
    m_bufferEnd = 0;
    m_inputNext = m_dataOffset;
    if (m_inflate != nullptr)
        inflateReset(&m_inflate->stream);
}

bool qxPackStream::Refill()
{
    const int64_t wanted = static_cast<int64_t>(std::min<uint64_t>(m_bufferCapacity, m_inputEnd - m_inputNext));
    const int64_t got = wanted > 0 ? m_archive->ReadAt(m_buffer.get(), wanted, m_inputNext) : 0;
    if (got <= 0)
    {
        ReportDamage(got < 0 ? "it cannot be read" : "its data ends early");
        return false;
    }
    m_bufferStart = 0;
    m_bufferEnd = static_cast<int32_t>(got);
    m_inputNext += static_cast<uint64_t>(got);
    return true;
}

int32_t qxPackStream::ReadStored(uint8_t* out, int32_t count)
{
    int32_t done = 0;
    while (done < count)
    {
        if (m_bufferStart == m_bufferEnd)
        {
            const uint64_t left = m_inputEnd - m_inputNext;
            if (count - done < m_bufferCapacity || left == 0)
            {
                if (!Refill())
                    break;
                continue;
            }
            // A read as large as the buffer goes straight into the caller's memory.
            const int64_t got = m_archive->ReadAt(out + done, std::min<int64_t>(count - done, left), m_inputNext);
            if (got <= 0)
            {
                ReportDamage(got < 0 ? "it cannot be read" : "its data ends early");
                break;
            }
            m_inputNext += static_cast<uint64_t>(got);
            done += static_cast<int32_t>(got);
            continue;
        }
        const int32_t n = std::min(count - done, m_bufferEnd - m_bufferStart);
        std::memcpy(out + done, m_buffer.get() + m_bufferStart, static_cast<size_t>(n));
        m_bufferStart += n;
        done += n;
    }
    return done;
}

int32_t qxPackStream::ReadDeflated(uint8_t* out, int32_t count)
{
    if (m_inflate == nullptr)
    {
        auto state = std::make_unique<qxPackInflate>();
        // Raw deflate: zip entries carry no zlib header.
        if (inflateInit2(&state->stream, -MAX_WBITS) != Z_OK)
        {
            ReportDamage("its data cannot be unpacked");
            return 0;
        }
        m_inflate = std::move(state);
    }
    z_stream& stream = m_inflate->stream;
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(count);
    // Asked for the rest of the entry, inflate can finish without keeping a window: a small entry read whole
    // then costs no 32 KB window.
    const int flush = m_produced + count == m_size ? Z_FINISH : Z_NO_FLUSH;
    while (true)
    {
        // inflate may hold output back from input it has already taken, so it runs before any refill.
        stream.next_in = m_buffer.get() + m_bufferStart;
        stream.avail_in = static_cast<uInt>(m_bufferEnd - m_bufferStart);
        const int result = inflate(&stream, flush);
        m_bufferStart = m_bufferEnd - static_cast<int32_t>(stream.avail_in);
        if (result == Z_STREAM_END)
        {
            if (stream.avail_out > 0)
                ReportDamage("its data ends early");
            break;
        }
        // Z_BUF_ERROR only says that inflate stopped for want of input or room; both are handled here.
        if (result != Z_OK && result != Z_BUF_ERROR)
        {
            ReportDamage("its data cannot be unpacked");
            break;
        }
        if (stream.avail_out == 0 || (m_bufferStart == m_bufferEnd && !Refill()))
            break;
    }
    return count - static_cast<int32_t>(stream.avail_out);
}

void qxPackStream::Finish()
{
    m_finished = true;
    if (m_crc != m_entry.crc)
        ReportDamage("its checksum does not match");
}

int32_t qxPackStream::Produce(uint8_t* out, int32_t count)
{
    const int32_t got = m_entry.method == 0 ? ReadStored(out, count) : ReadDeflated(out, count);
    m_crc = static_cast<uint32_t>(crc32(m_crc, out, static_cast<uInt>(got)));
    m_produced += got;
    if (m_produced == m_size && !m_finished)
        Finish();
    return got;
}

int32_t qxPackStream::Read(void* buffer, int32_t count)
{
    if (m_size < 0 || count <= 0)
        return 0;
    auto* const out = static_cast<uint8_t*>(buffer);
    // The typed reads of a few bytes mostly find them unpacked ahead (never past the end of the entry).
    if (count <= m_outputEnd - m_outputStart)
    {
        std::memcpy(out, m_output.get() + m_outputStart, static_cast<size_t>(count));
        m_outputStart += count;
        m_position += count;
        return count;
    }
    const int32_t wanted = std::min(count, m_size - m_position);
    int32_t done = 0;
    while (done < wanted)
    {
        // Bytes unpacked ahead are handed out even after damage was found further on: they were sound.
        if (m_outputStart < m_outputEnd)
        {
            const int32_t n = std::min(wanted - done, m_outputEnd - m_outputStart);
            std::memcpy(out + done, m_output.get() + m_outputStart, static_cast<size_t>(n));
            m_outputStart += n;
            done += n;
            continue;
        }
        if (m_finished)
            break;
        const int32_t left = wanted - done;
        if (m_entry.method == 0 || left >= std::min(kOutputChunk, m_size))
        {
            // The bytes held no longer end at the position, so a step back may not reuse them.
            m_outputStart = 0;
            m_outputEnd = 0;
            done += Produce(out + done, left);
            break;
        }
        if (m_output == nullptr)
        {
            m_outputCapacity = std::min(kOutputChunk, m_size);
            m_output.reset(new uint8_t[static_cast<size_t>(m_outputCapacity)]);
        }
        m_outputStart = 0;
        m_outputEnd = Produce(m_output.get(), std::min(m_outputCapacity, m_size - m_produced));
        if (m_outputEnd == 0)
            break;
    }
    m_position += done;
    return done;
}

void qxPackStream::Seek(int32_t offset, int32_t origin)
{
    if (m_size < 0)
        return;
    const int64_t base = origin == 1 ? m_position : origin == 2 ? m_size : 0;
    const int32_t target = static_cast<int32_t>(std::clamp<int64_t>(base + offset, 0, m_size));
    if (target == m_position)
        return;
    // A step back within the unpacked bytes still held costs no restart.
    if (target < m_position && m_position - target <= m_outputStart)
    {
        m_outputStart -= m_position - target;
        m_position = target;
        return;
    }
    if (target < m_position)
        Restart();
    uint8_t scratch[kSkipChunk];
    while (m_position < target)
    {
        if (Read(scratch, std::min(kSkipChunk, target - m_position)) == 0)
            break;
    }
}

// qxWavDecoder: the RIFF WAVE header check and PCM reads with looping.
#include "audio/qxWavDecoder.h"

#include "base/qxLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
bool ReadTag(qxStream& stream, const char* tag)
{
    char bytes[4] = {};
    stream.Read(bytes, 4);
    return std::memcmp(bytes, tag, 4) == 0;
}
} // namespace

qxWavDecoder::qxWavDecoder(const qxString& fileName, std::unique_ptr<qxStream> stream) : m_stream(std::move(stream))
{
    name = fileName;
    loopCount = 1;
    m_valid = ParseHeader();
    if (!m_valid)
        dataLength = 0;
}

bool qxWavDecoder::ParseHeader()
{
    qxStream& stream = *m_stream;
    if (!ReadTag(stream, "RIFF"))
    {
        LogPrint("%s is not an audiofile", name);
        return false;
    }
    stream.ReadInt(); // RIFF size, not used
    if (!ReadTag(stream, "WAVE"))
    {
        LogPrint("%s is not a wave file", name);
        return false;
    }
    if (!ReadTag(stream, "fmt "))
    {
        LogPrint("%s has no header", name);
        return false;
    }
    if (stream.ReadInt() != 16)
    {
        LogPrint("%s has an invalid header", name);
        return false;
    }
    if (stream.ReadShort() != 1)
    {
        LogPrint("%s doesn't have PCM encoding", name);
        return false;
    }
    format.formatTag = 1;
    format.channels = static_cast<uint16_t>(stream.ReadShort());
    format.samplesPerSec = static_cast<uint32_t>(stream.ReadInt());
    format.avgBytesPerSec = static_cast<uint32_t>(stream.ReadInt());
    format.blockAlign = static_cast<uint16_t>(stream.ReadShort());
    format.bitsPerSample = static_cast<uint16_t>(stream.ReadShort());
    if (!ReadTag(stream, "data"))
    {
        LogPrint("%s has no data", name);
        return false;
    }
    const int32_t declared = stream.ReadInt();
    m_dataStart = stream.Tell();
    // The length is a file field: never more than the file holds.
    const int32_t available = std::max(stream.GetSize() - m_dataStart, 0);
    dataLength = std::clamp(declared, 0, available);
    m_cutShort = declared > available;
    m_readPosition = 0;
    return true;
}

int32_t qxWavDecoder::Read(void* buffer, int32_t bytes)
{
    qxLockGuard guard(m_lock);
    if (bytes <= 0)
        return 0;
    auto* const out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, static_cast<size_t>(bytes));
    int32_t total = 0;
    bool deliveredSinceRestart = true;
    while (total < bytes && dataLength > 0)
    {
        const int32_t rest = dataLength - m_readPosition;
        const int32_t want = std::min(bytes - total, rest);
        const int32_t got = want > 0 ? std::max(m_stream->Read(out + total, want), 0) : 0;
        total += got;
        m_readPosition += got;
        // Reported when the reading gets there, not when the file is opened: a sound played again and again
        // opens its file every time but is decoded once while the device keeps it.
        if (got < want || (m_cutShort && m_readPosition >= dataLength))
            ReportEndsEarly();
        deliveredSinceRestart = deliveredSinceRestart || got > 0;
        if (total == bytes)
            break;
        // At the end of the data (or of a file cut short): start over while loops are left. A file that
        // delivers nothing even from its start ends the read instead of spinning.
        if (loopCount == 0 || !deliveredSinceRestart)
        {
            m_readPosition = dataLength;
            break;
        }
        if (loopCount > 0)
            --loopCount;
        Seek(0.0f);
        deliveredSinceRestart = false;
    }
    return total;
}

void qxWavDecoder::ReportEndsEarly()
{
    if (m_damageReported)
        return;
    m_damageReported = true;
    LogWarning("%s is damaged: it ends early", name);
}

void qxWavDecoder::Seek(float seconds)
{
    qxLockGuard guard(m_lock);
    const double bytes = std::isnan(seconds) ? 0.0 : static_cast<double>(seconds) * format.avgBytesPerSec;
    m_readPosition = static_cast<int32_t>(std::clamp(bytes, 0.0, static_cast<double>(dataLength)));
    m_stream->Seek(m_dataStart + m_readPosition, 0);
}

float qxWavDecoder::GetPosition()
{
    qxLockGuard guard(m_lock);
    return format.avgBytesPerSec > 0 ? static_cast<float>(m_readPosition) / static_cast<float>(format.avgBytesPerSec)
                                     : 0.0f;
}

float qxWavDecoder::GetLength()
{
    return format.avgBytesPerSec > 0 ? static_cast<float>(dataLength) / static_cast<float>(format.avgBytesPerSec)
                                     : 0.0f;
}

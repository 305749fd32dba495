// qxOggDecoder: vorbisfile over the engine's stream, with looping reads.
#include "audio/qxOggDecoder.h"

#include "base/qxLog.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

struct qxOggDecoder::State
{
    OggVorbis_File file;
};

qxOggDecoder::qxOggDecoder(const qxString& fileName, std::unique_ptr<qxStream> stream)
    : m_stream(std::move(stream)), m_state(std::make_unique<State>())
{
    name = fileName;
    loopCount = 1;
    ov_callbacks callbacks;
    callbacks.read_func = &qxOggDecoder::ReadCallback;
    callbacks.seek_func = &qxOggDecoder::SeekCallback;
    // The decoder deletes the stream itself.
    callbacks.close_func = nullptr;
    callbacks.tell_func = &qxOggDecoder::TellCallback;
    if (ov_open_callbacks(this, &m_state->file, nullptr, 0, callbacks) < 0)
    {
        LogPrint("OGGLOADER: %s is not a valid OGG file", name);
        return;
    }
    m_open = true;
    const vorbis_info* const info = ov_info(&m_state->file, -1);
    const double seconds = std::max(ov_time_total(&m_state->file, -1), 0.0);
    const int64_t channels = info != nullptr ? info->channels : 0;
    const int64_t rate = info != nullptr ? info->rate : 0;
    format.formatTag = 1;
    format.channels = static_cast<uint16_t>(std::clamp<int64_t>(channels, 0, UINT16_MAX));
    format.samplesPerSec = static_cast<uint32_t>(std::clamp<int64_t>(rate, 0, UINT32_MAX));
    format.bitsPerSample = 16;
    format.blockAlign = static_cast<uint16_t>(std::clamp<int64_t>(channels * 2, 0, UINT16_MAX));
    format.avgBytesPerSec = static_cast<uint32_t>(std::clamp<int64_t>(channels * rate * 2, 0, UINT32_MAX));
    // Truncated; a length the file claims beyond what an int32 holds is cut there.
    const double bytes = seconds * static_cast<double>(channels) * static_cast<double>(rate) * 2.0;
    dataLength = static_cast<int32_t>(std::clamp(bytes, 0.0, static_cast<double>(INT32_MAX)));
}

qxOggDecoder::~qxOggDecoder()
{
    if (m_open)
        ov_clear(&m_state->file);
}

size_t qxOggDecoder::ReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    auto* const self = static_cast<qxOggDecoder*>(source);
    const int64_t left = std::max<int64_t>(int64_t{self->m_stream->GetSize()} - self->m_streamPosition, 0);
    const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(std::min<size_t>(size * count, INT32_MAX)), left);
    const int32_t got = std::max(self->m_stream->Read(buffer, static_cast<int32_t>(wanted)), 0);
    self->m_streamPosition += got;
    return static_cast<size_t>(got);
}

int qxOggDecoder::SeekCallback(void* source, int64_t offset, int origin)
{
    auto* const self = static_cast<qxOggDecoder*>(source);
    if (offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    self->m_stream->Seek(static_cast<int32_t>(offset), origin);
    self->m_streamPosition = self->m_stream->Tell();
    return 0;
}

long qxOggDecoder::TellCallback(void* source)
{
    return static_cast<qxOggDecoder*>(source)->m_streamPosition;
}

int32_t qxOggDecoder::Read(void* buffer, int32_t bytes)
{
    qxLockGuard guard(m_lock);
    if (bytes <= 0)
        return 0;
    auto* const out = static_cast<char*>(buffer);
    m_atEnd = false;
    int32_t got = 0;
    if (m_open)
    {
        long result = Decode(out, bytes);
        if (result == 0 && loopCount != 0)
        {
            if (loopCount > 0)
                --loopCount;
            ov_time_seek(&m_state->file, 0.0);
            // Once only: a file that decodes to nothing must not loop here for ever.
            result = Decode(out, bytes);
        }
        got = result > 0 ? static_cast<int32_t>(result) : 0;
        m_atEnd = result == 0;
    }
    if (got == 0)
        std::memset(out, 0, static_cast<size_t>(bytes));
    return got;
}

long qxOggDecoder::Decode(char* out, int32_t bytes)
{
    int bitstream = 0;
    const long result = ov_read(&m_state->file, out, bytes, 0, 2, 1, &bitstream);
    // A damaged stream delivers nothing for this call; vorbisfile has stepped past the damage, so the next
    // call goes on behind it.
    if (result < 0)
        ReportDamage(result == OV_HOLE ? "a part of it is missing" : "a packet does not decode");
    // The last page of a whole stream carries the end-of-stream mark; without it the file was cut short.
    else if (result == 0 && m_state->file.os.e_o_s == 0)
        ReportDamage("it ends early");
    return result;
}

void qxOggDecoder::ReportDamage(const char* what)
{
    if (m_damageReported)
        return;
    m_damageReported = true;
    LogWarning("OGGLOADER: %s is damaged: %s", name, what);
}

bool qxOggDecoder::IsAtEnd()
{
    qxLockGuard guard(m_lock);
    return m_atEnd || !m_open;
}

void qxOggDecoder::Seek(float seconds)
{
    qxLockGuard guard(m_lock);
    // vorbisfile refuses a time before the start (or past the end) and stays where it was.
    if (m_open && !std::isnan(seconds))
        ov_time_seek(&m_state->file, static_cast<double>(seconds));
    m_atEnd = false;
}

float qxOggDecoder::GetPosition()
{
    qxLockGuard guard(m_lock);
    return m_open ? static_cast<float>(ov_time_tell(&m_state->file)) : 0.0f;
}

float qxOggDecoder::GetLength()
{
    qxLockGuard guard(m_lock);
    return m_open ? static_cast<float>(std::max(ov_time_total(&m_state->file, -1), 0.0)) : 0.0f;
}

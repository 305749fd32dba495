// Receive buffer and frame extraction of a connection.
#include "qxFrameBuffer.h"

#include <algorithm>
#include <cstring>

qxFrameBuffer::qxFrameBuffer() : m_data(std::make_unique<uint8_t[]>(kMaxFrameSize))
{
}

void qxFrameBuffer::Commit(int32_t count)
{
    m_count += std::clamp(count, 0, FreeBytes());
}

int32_t qxFrameBuffer::Append(const uint8_t* bytes, int32_t count)
{
    const int32_t taken = std::clamp(count, 0, FreeBytes());
    if (taken > 0)
        std::memcpy(FreeSpace(), bytes, static_cast<size_t>(taken));
    m_count += taken;
    return taken;
}

qxIoStatus qxFrameBuffer::ReceiveFrom(qxSocketSystem& sockets, qxSocketHandle socket)
{
    // Bounded: the buffer holds at most one maximum frame, so a full buffer ends the loop until the owner
    // has taken frames out.
    while (FreeBytes() > 0)
    {
        const qxIoResult result = sockets.Receive(socket, FreeSpace(), FreeBytes());
        if (result.status != qxIoStatus::Done)
            return result.status;
        Commit(result.count);
    }
    return qxIoStatus::Done;
}

qxFrameBuffer::Result qxFrameBuffer::TakeFrame(const qxNetAllowList& allowed, qxNetFrame* frame)
{
    if (m_count < kFrameHeaderSize)
        return Result::NeedMore;
    const qxNetFrameHeader header = DecodeFrameHeader(m_data.get());
    frame->header = header; // also for a refusal, so the owner can say what was refused
    if (header.length < kFrameHeaderSize || header.length > kMaxFrameSize)
    {
        m_count = 0;
        return Result::BadLength;
    }
    const int32_t payloadSize = header.length - kFrameHeaderSize;
    // The message is judged as soon as the header is here, so a hostile peer cannot make us wait for up to
    // 64 KB of payload we would refuse anyway.
    if (!allowed.Accepts(header.messageId, payloadSize))
    {
        m_count = 0;
        return Result::Refused;
    }
    if (m_count < header.length)
        return Result::NeedMore;
    frame->payload.assign(m_data.get() + kFrameHeaderSize, m_data.get() + header.length);
    m_count -= header.length;
    std::memmove(m_data.get(), m_data.get() + header.length, static_cast<size_t>(m_count));
    return Result::Frame;
}

// Receive buffer and frame extraction of a connection.
#include "net/qxFrameBuffer.h"

#include <algorithm>
#include <cstring>

qxFrameBuffer::qxFrameBuffer() : m_data(std::make_unique<uint8_t[]>(kMaxFrameSize))
{
}

void qxFrameBuffer::MakeRoom()
{
    if (m_end < kMaxFrameSize || m_start == 0)
        return;
    std::memmove(m_data.get(), m_data.get() + m_start, static_cast<size_t>(Count()));
    m_end -= m_start;
    m_start = 0;
}

int32_t qxFrameBuffer::Append(const uint8_t* bytes, int32_t count)
{
    int32_t taken = 0;
    while (taken < count && FreeBytes() > 0)
    {
        MakeRoom();
        const int32_t piece = std::min(count - taken, kMaxFrameSize - m_end);
        std::memcpy(m_data.get() + m_end, bytes + taken, static_cast<size_t>(piece));
        m_end += piece;
        taken += piece;
    }
    return taken;
}

qxIoStatus qxFrameBuffer::ReceiveFrom(qxSocketSystem& sockets, qxSocketHandle socket)
{
    // Bounded: the buffer holds at most one maximum frame, so a full buffer ends the loop until the owner
    // has taken frames out.
    while (FreeBytes() > 0)
    {
        MakeRoom();
        const qxIoResult result = sockets.Receive(socket, m_data.get() + m_end, kMaxFrameSize - m_end);
        if (result.status != qxIoStatus::Done)
            return result.status;
        m_end += std::clamp(result.count, 0, kMaxFrameSize - m_end);
    }
    return qxIoStatus::Done;
}

qxFrameBuffer::Result qxFrameBuffer::TakeFrame(const qxNetAllowList& allowed, qxNetFrame* frame)
{
    // Frames of a past phase of the session are skipped.
    for (;;)
    {
        const Result result = TakeAnyFrame(allowed, frame);
        if (result != Result::Frame || allowed.Delivers(frame->header.messageId))
            return result;
    }
}

qxFrameBuffer::Result qxFrameBuffer::TakeAnyFrame(const qxNetAllowList& allowed, qxNetFrame* frame)
{
    if (Count() < kFrameHeaderSize)
        return Result::NeedMore;
    const uint8_t* const start = m_data.get() + m_start;
    const qxNetFrameHeader header = DecodeFrameHeader(start);
    frame->header = header; // also for a refusal, so the owner can say what was refused
    if (header.length < kFrameHeaderSize || header.length > kMaxFrameSize)
    {
        Reset();
        return Result::BadLength;
    }
    const int32_t payloadSize = header.length - kFrameHeaderSize;
    // The message is judged as soon as the header is here, so a hostile peer cannot make us wait for up to
    // 64 KB of payload we would refuse anyway.
    if (!allowed.Accepts(header.messageId, payloadSize))
    {
        Reset();
        return Result::Refused;
    }
    if (Count() < header.length)
        return Result::NeedMore;
    frame->payload.assign(start + kFrameHeaderSize, start + header.length);
    m_start += header.length;
    if (m_start == m_end)
        Reset();
    return Result::Frame;
}

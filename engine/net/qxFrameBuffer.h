// The receive side of one connection: a 64 KB buffer filled from the socket and cut into frames. Every frame
// is checked before anyone sees it (a total length of 12..65536, an allowed message with an allowed payload
// size); a frame that fails means the stream cannot be trusted any further and the connection must close.
#pragma once

#include "qxNetAllowList.h"
#include "qxNetFrame.h"
#include "qxSockets.h"

#include <cstdint>
#include <memory>
#include <vector>

// One frame taken out of the stream. The payload is a copy, so a handler may close the connection that
// delivered it.
struct qxNetFrame
{
    qxNetFrameHeader header{};
    std::vector<uint8_t> payload;
};

class qxFrameBuffer
{
  public:
    enum class Result : uint8_t
    {
        Frame,     // frame filled in
        NeedMore,  // no complete frame buffered
        BadLength, // total length outside 12..65536
        Refused,   // message not allowed from a peer, or payload size wrong for it
    };

    qxFrameBuffer();

    // Where the next bytes from the socket go; FreeBytes is 0 only while a whole maximum frame is buffered.
    uint8_t* FreeSpace() { return m_data.get() + m_count; }
    int32_t FreeBytes() const { return kMaxFrameSize - m_count; }
    void Commit(int32_t count);
    // Copies bytes in (at most FreeBytes); returns how many were taken.
    int32_t Append(const uint8_t* bytes, int32_t count);

    // Reads from the socket until it has nothing more or the buffer is full. Returns the status of the last
    // read: Closed or Failed mean the connection has ended.
    qxIoStatus ReceiveFrom(qxSocketSystem& sockets, qxSocketHandle socket);

    // Takes the first buffered frame out. frame->header is also set for BadLength and Refused. After BadLength or
    // Refused the buffer is emptied: the stream is out of step and nothing in it may be dispatched.
    Result TakeFrame(const qxNetAllowList& allowed, qxNetFrame* frame);

    int32_t Count() const { return m_count; }
    void Reset() { m_count = 0; }

  private:
    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_count = 0;
};

// The receive side of one connection: a 64 KB buffer filled from the socket and cut into frames. Every frame
// is checked before anyone sees it (a total length of 12..65536, an allowed message with an allowed payload
// size); a frame that fails means the stream cannot be trusted any further and the connection must close.
#pragma once

#include "net/qxNetAllowList.h"
#include "net/qxNetFrame.h"
#include "platform/qxSockets.h"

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

    // Bytes that can still be taken in; 0 only while a whole maximum frame is buffered.
    int32_t FreeBytes() const { return kMaxFrameSize - Count(); }
    // Copies bytes in (at most FreeBytes); returns how many were taken.
    int32_t Append(const uint8_t* bytes, int32_t count);

    // Reads from the socket until it has nothing more or the buffer is full. Returns the status of the last
    // read: Closed or Failed mean the connection has ended.
    qxIoStatus ReceiveFrom(qxSocketSystem& sockets, qxSocketHandle socket);

    // Takes the first buffered frame out. frame->header is also set for BadLength and Refused. After BadLength or
    // Refused the buffer is emptied: the stream is out of step and nothing in it may be dispatched.
    // A frame that the list accepts but no longer delivers (a past phase's) is dropped and the next one taken.
    Result TakeFrame(const qxNetAllowList& allowed, qxNetFrame* frame);

    int32_t Count() const { return m_end - m_start; }
    void Reset() { m_start = m_end = 0; }

  private:
    Result TakeAnyFrame(const qxNetAllowList& allowed, qxNetFrame* frame);
    // Moves the unread bytes to the front when nothing more fits behind them. Frames are taken by advancing
    // the start, so each byte moves at most about once however small the frames: moving the rest after
    // every frame made a flood of tiny frames cost the square of the buffer for every buffer received.
    void MakeRoom();

    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_start = 0; // first unread byte
    int32_t m_end = 0;   // one past the last received byte
};

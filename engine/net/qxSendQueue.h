// The send side of one connection: a main queue whose bytes all go out in order, and a queue of unreliable
// frames (state that the next update replaces) sent once and then dropped. A frame on the wire is never cut:
// the unreliable frames go out only behind a fully sent main queue, and when the socket takes part of one,
// its unsent rest moves to the main queue and goes out next time; only frames not yet started are dropped.
#pragma once

#include "platform/qxSockets.h"

#include <cstdint>
#include <vector>

class qxSendQueue
{
  public:
    // False (nothing queued) when the payload does not fit a frame.
    bool Append(int32_t target, int32_t messageId, const void* payload, int32_t payloadSize);
    bool AppendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t payloadSize);

    // Sends what the socket takes now. Failed or Closed when the socket is broken, WouldBlock when bytes of
    // the main queue remain, Done when it is empty.
    qxIoStatus Flush(qxSocketSystem& sockets, qxSocketHandle socket);

    // True when the last Flush had bytes to send and the socket took none of them.
    bool Refused() const { return m_refused; }
    // Main-queue bytes not yet sent.
    int32_t Backlog() const { return static_cast<int32_t>(m_main.size() - m_mainSent); }
    int32_t UnreliableBytes() const { return static_cast<int32_t>(m_unreliable.size()); }
    void Clear();

  private:
    std::vector<uint8_t> m_main;
    size_t m_mainSent = 0;
    std::vector<uint8_t> m_unreliable; // whole frames only
    bool m_refused = false;
};

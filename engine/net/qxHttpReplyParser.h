// Reads the master server's replies: HTTP headers (status 200 only), then a chunked body whose every chunk holds one
// answer item "<CODE escaped-data>". Everything here comes from the network: sizes are checked against what is buffered
// before anything is consumed, the buffer grows only to kMaxReplyBytes, and a reply that breaks the rules is dropped
// whole (the rest of it is ignored until the next request resets the parser).
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class qxHttpReplyParser
{
  public:
    static constexpr int32_t kMaxReplyBytes = 1 << 20;

    // Called once per answer item, in order. It may Reset the parser (the owner posting a new request).
    using AnswerSink = std::function<void(const qxString& code, const std::vector<uint8_t>& data)>;

    void Feed(const uint8_t* bytes, int32_t count, const AnswerSink& sink);
    // Forgets the reply in progress.
    void Reset();

    bool InBody() const { return m_inBody; }
    int32_t Buffered() const { return static_cast<int32_t>(m_buffer.size() - m_start); }
    // True after a broken reply, until Reset.
    bool Failed() const { return m_failed; }

  private:
    enum class Step : uint8_t
    {
        Wait,
        Again,
        Broken,
    };
    Step ParseStep(const AnswerSink& sink);
    void Fail(const char* reason);
    void Clear();
    // Where the terminator after `from` starts, or npos. A search that fails remembers how far it looked, so
    // a reply arriving a few bytes at a time is scanned once in all, not once per piece.
    size_t FindTerminator(const char* terminator, size_t length, size_t from);
    // The unread bytes begin at m_start: items are consumed by moving it, and the consumed bytes are dropped
    // once per Feed, so many small chunks in one read do not move the rest of the buffer each.
    void Consume(size_t end);

    std::string m_buffer;
    size_t m_start = 0;
    size_t m_scanned = 0; // bytes after m_start already searched for the pending terminator
    bool m_inBody = false;
    bool m_failed = false;
    uint32_t m_generation = 0; // changes on Reset, so parsing stops when a sink started a new request
};

// qxShaderHelperProtocol: encoding is field by field; decoding checks every length and count against what
// remains before it allocates, and a payload must be used up exactly.
#include "render/qxShaderHelperProtocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qxShaderHelperProtocol
{

namespace
{

// Turns requests, include replies, greetings and answers into byte strings and back, and moves
// them as tagged frames over a descriptor. The encoders fill a Writer, whose bytes WriteFrame
// sends behind a five-byte header; ReadFrame hands back a tag and a payload, which the matching
// decoder walks with a Reader. Nothing in a payload names its fields, so an encoder and its
// decoder must list them in the same order. Both frame functions try the system call first and
// poll only when it would block, against one absolute deadline for the whole frame.
constexpr uint32_t kMiB = 1024 * 1024;

class Writer
{
  public:
    void U32(uint32_t value) { m_bytes.append(reinterpret_cast<const char*>(&value), sizeof(value)); }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void U8(uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    // An empty string still takes four bytes, its zero length; the smallest element sizes given to
    // Reader::Count rest on that.
    void String(const std::string& text)
    {
        U32(static_cast<uint32_t>(text.size()));
        m_bytes += text;
    }
    // Leaves the buffer moved from, so this is the last call on a Writer.
    std::string Take() { return std::move(m_bytes); }

  private:
    std::string m_bytes;
};

// m_at never passes the end of m_bytes, so the subtractions below cannot wrap. A refused read may
// already have consumed a length, so a caller has to give up at the first false. The payload is
// held by reference and must outlive the Reader.
class Reader
{
  public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}

    bool U32(uint32_t& value)
    {
        if (m_bytes.size() - m_at < sizeof(value))
            return false;
        // Copied rather than cast, because fields are not aligned: after a leading flag byte the
        // next number starts at offset 1.
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(value));
        m_at += sizeof(value);
        return true;
    }
    bool I32(int32_t& value)
    {
        uint32_t word = 0;
        if (!U32(word))
            return false;
        value = static_cast<int32_t>(word);
        return true;
    }
    bool U8(uint8_t& value)
    {
        if (m_at >= m_bytes.size())
            return false;
        value = static_cast<uint8_t>(m_bytes[m_at++]);
        return true;
    }
    // A u8 that must be 0 or 1.
    bool Flag(bool& value)
    {
        uint8_t byte = 0;
        if (!U8(byte) || byte > 1)
            return false;
        value = byte != 0;
        return true;
    }
    bool String(std::string& text)
    {
        uint32_t length = 0;
        if (!U32(length) || length > m_bytes.size() - m_at)
            return false;
        text.assign(m_bytes, m_at, length);
        m_at += length;
        return true;
    }
    // Each element takes at least `smallest` bytes, so a count cannot ask for more than what remains.
    bool Count(uint32_t& count, size_t smallest) { return U32(count) && count <= (m_bytes.size() - m_at) / smallest; }
    bool AtEnd() const { return m_at == m_bytes.size(); }

  private:
    const std::string& m_bytes;
    size_t m_at = 0;
};

// Waits until `fd` is ready for `events` or the deadline passes; false on time-out or a poll error.
bool WaitFor(int fd, short events, int64_t deadline)
{
    for (;;)
    {
        int timeout = -1;
        if (deadline >= 0)
        {
            // Worked out anew each round, so an interrupted poll does not push the deadline back.
            const int64_t left = deadline - NowMs();
            if (left <= 0)
                return false;
            // The cap keeps the value within poll's int. With 150000 ms left it polls for 60000,
            // 60000 and then 30000; a poll that returns 0 just goes round again.
            timeout = static_cast<int>(std::min<int64_t>(left, 60000));
        }
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        // A hang-up or socket error also counts as ready; the read or send that follows finds out
        // which it was.
        if (ready > 0)
            return true;
    }
}

enum class Transfer
{
    Done,
    Closed,
    TimedOut,
};

// The deadline is looked at only when read would block. On a plain blocking descriptor read itself
// does the waiting, so a caller that needs a time limit must pass a non-blocking one.
Transfer ReadExact(int fd, char* into, size_t size, int64_t deadline)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = read(fd, into + done, size - done);
        if (got > 0)
        {
            done += static_cast<size_t>(got);
            continue;
        }
        // The loop never asks for zero bytes, so 0 can only mean the end of the stream.
        if (got == 0)
            return Transfer::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Transfer::Closed;
        // WaitFor is also false on a poll error, which is therefore reported as a time-out.
        if (!WaitFor(fd, POLLIN, deadline))
            return Transfer::TimedOut;
    }
    return Transfer::Done;
}

} // namespace

uint32_t LongestPayload(uint8_t tag)
{
    switch (tag)
    {
    case kTranslate:
        return 32 * kMiB;
    case kIncludeReply:
        // 16 MiB of content, plus one byte for the found flag and four for the string's length.
        return 16 * kMiB + 5;
    case kGreeting:
        return 4;
    case kIncludeRequest:
        return 64 * 1024;
    case kAnswer:
        return 64 * kMiB;
    default:
        return 0;
    }
}

std::string EncodeRequest(const Request& request)
{
    Writer out;
    out.U8(request.stage == qxShaderStage::Vertex ? 0 : 1);
    out.String(request.source);
    out.U32(static_cast<uint32_t>(request.defines.size()));
    for (const auto& [name, value] : request.defines)
    {
        out.String(name);
        out.String(value);
    }
    return out.Take();
}

// After a false the request may be partly filled and must be dropped.
bool DecodeRequest(const std::string& payload, Request& request)
{
    Reader in(payload);
    bool pixel = false;
    uint32_t count = 0;
    // A define is at least two empty strings, hence 8 bytes: with 100 bytes left, a count of 13 is
    // refused because 100 / 8 is 12.
    if (!in.Flag(pixel) || !in.String(request.source) || !in.Count(count, 8))
        return false;
    request.stage = pixel ? qxShaderStage::Pixel : qxShaderStage::Vertex;
    request.defines.resize(count);
    for (auto& [name, value] : request.defines)
    {
        if (!in.String(name) || !in.String(value))
            return false;
    }
    return in.AtEnd();
}

std::string EncodeIncludeReply(bool found, const std::string& content)
{
    Writer out;
    out.U8(found ? 1 : 0);
    // Sent for a missing include too, so the layout is the same either way.
    out.String(content);
    return out.Take();
}

bool DecodeIncludeReply(const std::string& payload, bool& found, std::string& content)
{
    Reader in(payload);
    return in.Flag(found) && in.String(content) && in.AtEnd();
}

std::string EncodeGreeting()
{
    Writer out;
    out.U32(kVersion);
    return out.Take();
}

bool DecodeGreeting(const std::string& payload)
{
    Reader in(payload);
    uint32_t version = 0;
    return in.U32(version) && version == kVersion && in.AtEnd();
}

std::string EncodeAnswer(const qxTranslatedShader* shader, const std::string& error)
{
    Writer out;
    out.U8(shader != nullptr ? 1 : 0);
    if (shader == nullptr)
    {
        out.String(error);
        return out.Take();
    }
    out.String(shader->glsl);
    out.U32(static_cast<uint32_t>(shader->constants.size()));
    for (const qxTranslatedConstant& constant : shader->constants)
    {
        out.String(constant.name);
        out.I32(constant.firstRegister);
        out.I32(constant.registerCount);
        out.I32(constant.type);
        out.String(constant.uniform);
    }
    out.U32(static_cast<uint32_t>(shader->varyings.size()));
    for (const qxTranslatedVarying& varying : shader->varyings)
    {
        out.String(varying.semantic);
        out.String(varying.type);
    }
    out.I32(shader->registerCount);
    out.U8(shader->writesDepth ? 1 : 0);
    out.String(shader->warnings);
    return out.Take();
}

bool DecodeAnswer(const std::string& payload, std::shared_ptr<qxTranslatedShader>& shader, std::string& error)
{
    shader.reset();
    Reader in(payload);
    bool translated = false;
    if (!in.Flag(translated))
        return false;
    if (!translated)
        return in.String(error) && in.AtEnd();
    // Filled in privately and handed over only after the last check, so a malformed answer leaves
    // the caller's pointer null.
    auto result = std::make_shared<qxTranslatedShader>();
    uint32_t count = 0;
    // A constant is at least two empty strings and three numbers; a varying two empty strings.
    if (!in.String(result->glsl) || !in.Count(count, 20))
        return false;
    result->constants.resize(count);
    for (qxTranslatedConstant& constant : result->constants)
    {
        if (!in.String(constant.name) || !in.I32(constant.firstRegister) || !in.I32(constant.registerCount) ||
            !in.I32(constant.type) || !in.String(constant.uniform))
            return false;
    }
    if (!in.Count(count, 8))
        return false;
    result->varyings.resize(count);
    for (qxTranslatedVarying& varying : result->varyings)
    {
        if (!in.String(varying.semantic) || !in.String(varying.type))
            return false;
    }
    if (!in.I32(result->registerCount) || !in.Flag(result->writesDepth) || !in.String(result->warnings) || !in.AtEnd())
        return false;
    shader = std::move(result);
    return true;
}

// The steady clock does not follow changes to the system time, so setting the clock neither
// expires nor extends a deadline.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A false may come after part of the frame has gone out. The stream is then out of step, and no
// further frame should be sent on it.
bool WriteFrame(int fd, uint8_t tag, const std::string& payload, int64_t deadline)
{
    if (payload.size() > LongestPayload(tag))
        return false;
    std::string bytes(1, static_cast<char>(tag));
    const auto length = static_cast<uint32_t>(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof(length));
    bytes += payload;
    size_t done = 0;
    while (done < bytes.size())
    {
        // No SIGPIPE when the other end has gone: a dead helper must not take the game with it.
        const ssize_t written = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (written > 0)
        {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // A return of 0 is tested first because errno is not set for it.
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

// After a result other than Frame the stream may stand in the middle of a frame, so the next read
// would not start at a header.
ReadResult ReadFrame(int fd, uint8_t& tag, std::string& payload, int64_t deadline)
{
    char header[5];
    Transfer transfer = ReadExact(fd, header, sizeof(header), deadline);
    if (transfer != Transfer::Done)
        return transfer == Transfer::TimedOut ? ReadResult::TimedOut : ReadResult::Closed;
    tag = static_cast<uint8_t>(header[0]);
    uint32_t length = 0;
    std::memcpy(&length, header + 1, sizeof(length));
    // An unknown tag with length 0 would pass the length test alone, so the zero limit is tested
    // on its own.
    if (LongestPayload(tag) == 0 || length > LongestPayload(tag))
        return ReadResult::Invalid;
    // The length is the peer's word: the buffer grows with what arrives, so a header alone costs no memory.
    constexpr size_t kChunk = 1024 * 1024;
    payload.clear();
    while (payload.size() < length)
    {
        const size_t done = payload.size();
        // A length of 2.5 MiB grows the buffer to 1, 2 and then 2.5 MiB, each step only once the
        // previous one is full.
        payload.resize(done + std::min<size_t>(kChunk, length - done));
        transfer = ReadExact(fd, payload.data() + done, payload.size() - done, deadline);
        if (transfer != Transfer::Done)
        {
            payload.clear();
            payload.shrink_to_fit();
            return transfer == Transfer::TimedOut ? ReadResult::TimedOut : ReadResult::Closed;
        }
    }
    return ReadResult::Frame;
}

} // namespace qxShaderHelperProtocol

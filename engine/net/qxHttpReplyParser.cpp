// Chunked answer parsing for the master-server client.
#include "net/qxHttpReplyParser.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "net/qxHttpEscape.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace
{

// "HTTP/1.0 200" or "HTTP/1.1 200", followed by a blank or the end of the line.
bool IsSuccessStatus(std::string_view headers)
{
    const std::string_view line = headers.substr(0, headers.find("\r\n"));
    if (line.size() < 12 || line.substr(0, 5) != "HTTP/" || line[8] != ' ' || line.substr(9, 3) != "200")
        return false;
    return line.size() == 12 || line[12] == ' ';
}

} // namespace

void qxHttpReplyParser::Clear()
{
    m_buffer.clear();
    m_start = 0;
    m_scanned = 0;
    m_inBody = false;
}

void qxHttpReplyParser::Reset()
{
    Clear();
    m_failed = false;
    ++m_generation;
}

void qxHttpReplyParser::Fail(const char* reason)
{
    LogWarning("qxNet: master server reply dropped: %s", reason);
    Clear();
    m_failed = true;
}

void qxHttpReplyParser::Consume(size_t end)
{
    m_start = end;
    m_scanned = 0;
}

size_t qxHttpReplyParser::FindTerminator(const char* terminator, size_t length, size_t from)
{
    const size_t resume = std::max(from, m_start + m_scanned);
    const size_t found = m_buffer.find(terminator, resume, length);
    if (found == std::string::npos)
        m_scanned = m_buffer.size() >= m_start + length ? m_buffer.size() - m_start - (length - 1) : 0;
    return found;
}

void qxHttpReplyParser::Feed(const uint8_t* bytes, int32_t count, const AnswerSink& sink)
{
    if (m_failed || count <= 0)
        return;
    if (static_cast<int64_t>(Buffered()) + count > kMaxReplyBytes)
    {
        Fail("larger than 1 MB");
        return;
    }
    m_buffer.erase(0, m_start);
    m_start = 0;
    m_buffer.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    const uint32_t generation = m_generation;
    Step step = Step::Again;
    while (step == Step::Again && generation == m_generation)
        step = ParseStep(sink);
}

qxHttpReplyParser::Step qxHttpReplyParser::ParseStep(const AnswerSink& sink)
{
    if (!m_inBody)
    {
        // The headers end at the first empty line. The server's last header is "Content-Type: text/html",
        // but a server that adds a charset or another header still delivers its answers.
        const size_t end = FindTerminator("\r\n\r\n", 4, m_start);
        if (end == std::string::npos)
            return Step::Wait;
        // Only a successful reply holds answers: an error page of a proxy or of a failing server script
        // could otherwise be read as items.
        if (!IsSuccessStatus(std::string_view(m_buffer).substr(m_start, end - m_start)))
        {
            Fail("the status is not 200");
            return Step::Broken;
        }
        Consume(end + 4);
        m_inBody = true;
    }

    // The chunk size: hexadecimal digits after an optional "0X", up to the first other character.
    const size_t size_end = m_buffer.size();
    size_t position = m_start;
    if (size_end - m_start >= 2 && m_buffer[m_start] == '0' && (m_buffer[m_start + 1] | 0x20) == 'x')
        position += 2;
    const size_t digitsStart = position;
    uint32_t size = 0;
    while (position < size_end && std::isxdigit(static_cast<unsigned char>(m_buffer[position])))
    {
        if (position - digitsStart >= 7) // eight digits or more can only exceed the reply cap
        {
            Fail("chunk size too large");
            return Step::Broken;
        }
        const char c = m_buffer[position++];
        size = size * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (position == size_end)
        return Step::Wait; // the size line has not ended yet
    if (size == 0)
    {
        // The last chunk (or a body that is not chunked at all): the reply is complete.
        Clear();
        return Step::Wait;
    }
    if (size > static_cast<uint32_t>(kMaxReplyBytes))
    {
        Fail("chunk size too large");
        return Step::Broken;
    }
    const size_t lineEnd = FindTerminator("\r\n", 2, position);
    if (lineEnd == std::string::npos)
        return Step::Wait;
    const size_t dataStart = lineEnd + 2;
    const size_t dataEnd = dataStart + size;
    if (m_buffer.size() < dataEnd + 2)
        return Step::Wait;
    if (m_buffer.compare(dataEnd, 2, "\r\n") != 0)
    {
        Fail("chunk does not end where its size says");
        return Step::Broken;
    }

    // The brackets are looked for inside this chunk only.
    const char* const data = m_buffer.data() + dataStart;
    const auto* const open = static_cast<const char*>(std::memchr(data, '<', size));
    const char* const close =
        open != nullptr
            ? static_cast<const char*>(std::memchr(open + 1, '>', static_cast<size_t>(data + size - open - 1)))
            : nullptr;
    qxString code;
    std::vector<uint8_t> answer;
    if (close != nullptr)
    {
        const auto* const blank =
            static_cast<const char*>(std::memchr(open + 1, ' ', static_cast<size_t>(close - open - 1)));
        const char* const codeEnd = blank != nullptr ? blank : close;
        code = WidenString(open + 1, static_cast<int32_t>(codeEnd - open - 1));
        if (blank != nullptr)
            answer = UnescapeText(blank + 1, static_cast<int32_t>(close - blank - 1));
    }
    Consume(dataEnd + 2);
    if (close != nullptr)
        sink(code, answer);
    return Step::Again;
}

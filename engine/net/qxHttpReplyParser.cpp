// Chunked answer parsing for the master-server client.
#include "qxHttpReplyParser.h"

#include "qxFormat.h"
#include "qxHttpEscape.h"
#include "qxLog.h"

#include <cctype>

void qxHttpReplyParser::Reset()
{
    m_buffer.clear();
    m_inBody = false;
    m_failed = false;
    ++m_generation;
}

void qxHttpReplyParser::Fail(const char* reason)
{
    LogWarning("qxNet: master server reply dropped: %s", reason);
    m_buffer.clear();
    m_inBody = false;
    m_failed = true;
}

void qxHttpReplyParser::Feed(const uint8_t* bytes, int32_t count, const AnswerSink& sink)
{
    if (m_failed || count <= 0)
        return;
    if (static_cast<int64_t>(m_buffer.size()) + count > kMaxReplyBytes)
    {
        Fail("larger than 1 MB");
        return;
    }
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
        const size_t end = m_buffer.find("\r\n\r\n");
        if (end == std::string::npos)
            return Step::Wait;
        m_buffer.erase(0, end + 4);
        m_inBody = true;
    }

    // The chunk size: hexadecimal digits after an optional "0X", up to the first other character.
    size_t position = 0;
    if (m_buffer.size() >= 2 && m_buffer[0] == '0' && (m_buffer[1] == 'x' || m_buffer[1] == 'X'))
        position = 2;
    const size_t digitsStart = position;
    uint32_t size = 0;
    while (position < m_buffer.size() && std::isxdigit(static_cast<unsigned char>(m_buffer[position])))
    {
        if (position - digitsStart >= 7) // eight digits or more can only exceed the reply cap
        {
            Fail("chunk size too large");
            return Step::Broken;
        }
        const char c = m_buffer[position++];
        size = size * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (position == m_buffer.size())
        return Step::Wait; // the size line has not ended yet
    if (size == 0)
    {
        // The last chunk (or a body that is not chunked at all): the reply is complete.
        m_buffer.clear();
        m_inBody = false;
        return Step::Wait;
    }
    if (size > static_cast<uint32_t>(kMaxReplyBytes))
    {
        Fail("chunk size too large");
        return Step::Broken;
    }
    const size_t lineEnd = m_buffer.find("\r\n", position);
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

    qxString code;
    std::vector<uint8_t> data;
    bool answer = false;
    const size_t open = m_buffer.find('<', dataStart);
    if (open < dataEnd)
    {
        const size_t close = m_buffer.find('>', open + 1);
        if (close < dataEnd)
        {
            const size_t blank = m_buffer.find(' ', open + 1);
            const size_t codeEnd = blank < close ? blank : close;
            code = WidenString(m_buffer.data() + open + 1, static_cast<int32_t>(codeEnd - open - 1));
            if (blank < close)
                data = UnescapeText(m_buffer.data() + blank + 1, static_cast<int32_t>(close - blank - 1));
            answer = true;
        }
    }
    m_buffer.erase(0, dataEnd + 2);
    if (answer)
        sink(code, data);
    return Step::Again;
}

// Fuzz target for the master server's answers: any reply bytes, in pieces whose size the input picks, through
// the chunked parser; every answer's data is no longer than the reply, and escaping what was unescaped gives
// text that unescapes to the same bytes. The same reply fed whole must give the same answers: the parser
// resumes its searches between pieces and must never lose or invent an item by doing so. (Bytes after the
// last chunk are dropped with the piece that carries it, so the pieces may read a second reply beyond the
// whole one's answers, never fewer or different ones.)
#include "net/qxHttpEscape.h"
#include "net/qxHttpReplyParser.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Answers = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

Answers Parse(const uint8_t* data, size_t size, size_t piece)
{
    Answers answers;
    qxHttpReplyParser parser;
    const auto sink = [&](const qxString& code, const std::vector<uint8_t>& answer) {
        if (answer.size() > size)
            std::abort();
        const std::string escaped = EscapeBytes(answer.data(), static_cast<int32_t>(answer.size()), true);
        if (UnescapeText(escaped.data(), static_cast<int32_t>(escaped.size())) != answer)
            std::abort();
        answers.emplace_back(NarrowString(code), answer);
    };
    for (size_t offset = 0; offset < size; offset += piece)
    {
        const size_t count = std::min(piece, size - offset);
        parser.Feed(data + offset, static_cast<int32_t>(count), sink);
        if (parser.Buffered() > qxHttpReplyParser::kMaxReplyBytes)
            std::abort();
    }
    return answers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2 * qxHttpReplyParser::kMaxReplyBytes)
        return 0;
    const size_t piece = 1 + data[0] % 32 * 53;
    const Answers pieces = Parse(data + 1, size - 1, piece);
    if (size - 1 <= static_cast<size_t>(qxHttpReplyParser::kMaxReplyBytes))
    {
        const Answers whole = Parse(data + 1, size - 1, size - 1);
        if (whole.size() > pieces.size() || !std::equal(whole.begin(), whole.end(), pieces.begin()))
            std::abort();
    }
    return 0;
}

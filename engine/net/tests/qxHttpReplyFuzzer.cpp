// Fuzz target for the master server's answers: any reply bytes, in pieces whose size the input picks, through
// the chunked parser; every answer's data is no longer than the reply, and escaping what was unescaped gives
// text that unescapes to the same bytes.
#include "qxHttpEscape.h"
#include "qxHttpReplyParser.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2 * qxHttpReplyParser::kMaxReplyBytes)
        return 0;
    const size_t piece = 1 + data[0] % 32 * 53;
    qxHttpReplyParser parser;
    const auto sink = [size](const qxString&, const std::vector<uint8_t>& answer) {
        if (answer.size() > size)
            std::abort();
        const std::string escaped = EscapeBytes(answer.data(), static_cast<int32_t>(answer.size()), true);
        if (UnescapeText(escaped.data(), static_cast<int32_t>(escaped.size())) != answer)
            std::abort();
    };
    for (size_t offset = 1; offset < size; offset += piece)
    {
        const size_t count = std::min(piece, size - offset);
        parser.Feed(data + offset, static_cast<int32_t>(count), sink);
        if (parser.Buffered() > qxHttpReplyParser::kMaxReplyBytes)
            std::abort();
    }
    return 0;
}

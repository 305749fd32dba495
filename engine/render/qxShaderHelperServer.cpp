// qxShaderHelperServer: blocking reads and writes (the helper has nothing else to do); a game that goes away
// mid-program ends the helper at once.
#include "render/qxShaderHelperServer.h"

#include "render/qxShaderHelperProtocol.h"

#include <unistd.h>

namespace
{

namespace protocol = qxShaderHelperProtocol;

// Asks the game for an include. The compiler is inside its parser here and cannot be unwound, so a game that
// has gone away ends the helper on the spot.
bool IncludeFromGame(int fd, const std::string& name, std::string& content)
{
    content.clear();
    if (name.size() > protocol::LongestPayload(protocol::kIncludeRequest))
        return false;
    if (!protocol::WriteFrame(fd, protocol::kIncludeRequest, name, -1))
        _exit(1);
    uint8_t tag = 0;
    std::string payload;
    bool found = false;
    if (protocol::ReadFrame(fd, tag, payload, -1) != protocol::ReadResult::Frame || tag != protocol::kIncludeReply ||
        !protocol::DecodeIncludeReply(payload, found, content))
        _exit(1);
    return found;
}

void WarmUp(const qxShaderHelperTranslate& translate)
{
    std::string error;
    translate(qxShaderStage::Vertex, "float4 main(float4 p : POSITION) : POSITION { return p; }", {}, nullptr, error);
    translate(qxShaderStage::Pixel, "float4 main() : COLOR { return 1; }", {}, nullptr, error);
}

} // namespace

int ServeShaderTranslations(int fd, const qxShaderHelperTranslate& translate)
{
    // The greeting says the compiler is ready: the game counts a program's time from it, so the warm-up, the
    // slowest translations a helper makes, is not charged to the first program it is given.
    WarmUp(translate);
    if (!protocol::WriteFrame(fd, protocol::kGreeting, protocol::EncodeGreeting(), -1))
        return 1;
    for (;;)
    {
        uint8_t tag = 0;
        std::string payload;
        const protocol::ReadResult read = protocol::ReadFrame(fd, tag, payload, -1);
        if (read == protocol::ReadResult::Closed)
            return 0;
        protocol::Request request;
        if (read != protocol::ReadResult::Frame || tag != protocol::kTranslate ||
            !protocol::DecodeRequest(payload, request))
            return 1;
        const qxHLSLTranslator::Includer includer = [fd](const std::string& name, std::string& content) {
            return IncludeFromGame(fd, name, content);
        };
        std::string error;
        const auto shader = translate(request.stage, request.source, request.defines, includer, error);
        std::string answer = protocol::EncodeAnswer(shader.get(), error);
        if (answer.size() > protocol::LongestPayload(protocol::kAnswer))
            answer = protocol::EncodeAnswer(nullptr, "the translation is larger than the game accepts");
        if (!protocol::WriteFrame(fd, protocol::kAnswer, answer, -1))
            return 1;
    }
}

// Fuzz target: bytes on the shader helper's channel. The first byte picks the reader: the frame reader over a
// socket, or one of the payload decoders (answer, request, include reply); a payload that decodes must encode
// back to the same bytes.
#include "render/qxShaderHelperProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace protocol = qxShaderHelperProtocol;
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4)
    {
    case 0: {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            return 0;
        // Inputs stay far below the socket's buffer, so the write cannot block.
        if (bytes.size() < 65536 && write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
        {
            close(ends[1]);
            uint8_t tag = 0;
            std::string payload;
            while (protocol::ReadFrame(ends[0], tag, payload, protocol::NowMs() + 1000) == protocol::ReadResult::Frame)
            {
                if (payload.size() > protocol::LongestPayload(tag))
                    __builtin_trap();
            }
        }
        else
        {
            close(ends[1]);
        }
        close(ends[0]);
        break;
    }
    case 1: {
        std::shared_ptr<qxTranslatedShader> shader;
        std::string error;
        if (protocol::DecodeAnswer(bytes, shader, error) && protocol::EncodeAnswer(shader.get(), error) != bytes)
            __builtin_trap();
        break;
    }
    case 2: {
        protocol::Request request;
        if (protocol::DecodeRequest(bytes, request) && protocol::EncodeRequest(request) != bytes)
            __builtin_trap();
        break;
    }
    default: {
        bool found = false;
        std::string content;
        if (protocol::DecodeIncludeReply(bytes, found, content) &&
            protocol::EncodeIncludeReply(found, content) != bytes)
            __builtin_trap();
        break;
    }
    }
    return 0;
}

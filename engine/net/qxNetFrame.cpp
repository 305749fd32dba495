// Frame header coding.
#include "net/qxNetFrame.h"

#include "net/qxWireBytes.h"

#include <cstring>

// Converts headers to and from little-endian bytes and appends whole frames to a byte vector.
// Decoding hands back the three fields unchecked, the length included.
void EncodeFrameHeader(const qxNetFrameHeader& header, uint8_t* out)
{
    PutInt32(out, header.target);
    PutInt32(out + 4, header.messageId);
    PutInt32(out + 8, header.length);
}

qxNetFrameHeader DecodeFrameHeader(const uint8_t* in)
{
    return {GetInt32(in), GetInt32(in + 4), GetInt32(in + 8)};
}

bool AppendFrame(std::vector<uint8_t>& out, int32_t target, int32_t messageId, const void* payload, int32_t payloadSize)
{
    if (payloadSize < 0 || payloadSize > kMaxFramePayload || (payloadSize > 0 && payload == nullptr))
        return false;
    // Kept as an offset because resize may move the buffer; pointers are taken only afterwards. A
    // 4-byte payload yields a length field of 16.
    const size_t start = out.size();
    out.resize(start + kFrameHeaderSize + static_cast<size_t>(payloadSize));
    EncodeFrameHeader({target, messageId, kFrameHeaderSize + payloadSize}, out.data() + start);
    if (payloadSize > 0)
        std::memcpy(out.data() + start + kFrameHeaderSize, payload, static_cast<size_t>(payloadSize));
    return true;
}

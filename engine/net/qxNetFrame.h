// The frame that carries one engine message over a TCP connection: a 12-byte header of three little-endian
// int32 (target handle, message id, total length including the header) followed by the payload.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t kFrameHeaderSize = 12;
// The receive buffer of a connection holds one whole frame at most.
constexpr int32_t kMaxFrameSize = 65536;
constexpr int32_t kMaxFramePayload = kMaxFrameSize - kFrameHeaderSize;

// Targets of the routers' default handlers.
constexpr int32_t kServerDefaultTarget = 0;
constexpr int32_t kClientDefaultTarget = 1;

struct qxNetFrameHeader
{
    int32_t target;
    int32_t messageId;
    int32_t length; // header and payload
};
static_assert(sizeof(qxNetFrameHeader) == kFrameHeaderSize);

void EncodeFrameHeader(const qxNetFrameHeader& header, uint8_t* out);
qxNetFrameHeader DecodeFrameHeader(const uint8_t* in);

// Appends a whole frame to out. False (and nothing appended) when the payload does not fit a frame.
bool AppendFrame(std::vector<uint8_t>& out, int32_t target, int32_t messageId, const void* payload,
                 int32_t payloadSize);

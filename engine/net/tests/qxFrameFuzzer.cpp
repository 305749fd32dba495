// Fuzz target for the frame decoder: any bytes from a peer, delivered in pieces whose sizes the input picks,
// must give only frames of an allowed message with an allowed size, or a refusal, never a read out of bounds.
#include "qxFrameBuffer.h"
#include "qxHash.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4 * kMaxFrameSize)
        return 0;
    qxNetAllowList allowed;
    allowed.Allow(HashName("TestPing"), 4);
    allowed.Allow(HashName("TestText"), 0, 512);
    allowed.Allow(1, 0, kMaxFramePayload); // lets the fuzzer reach long frames with a simple id

    // The first byte picks the piece size, so the fuzzer explores frames split across reads.
    const size_t piece = 1 + data[0] % 64 * 37;
    qxFrameBuffer buffer;
    qxNetFrame frame;
    for (size_t offset = 1; offset < size;)
    {
        const size_t count = std::min(piece, size - offset);
        const int32_t taken = buffer.Append(data + offset, static_cast<int32_t>(count));
        offset += static_cast<size_t>(taken);
        qxFrameBuffer::Result result;
        while ((result = buffer.TakeFrame(allowed, &frame)) == qxFrameBuffer::Result::Frame)
        {
            const auto payloadSize = static_cast<int32_t>(frame.payload.size());
            if (frame.header.length != payloadSize + kFrameHeaderSize ||
                !allowed.Accepts(frame.header.messageId, payloadSize))
                std::abort();
        }
        if (result != qxFrameBuffer::Result::NeedMore)
            return 0;
        if (taken == 0 && buffer.FreeBytes() == 0)
            std::abort(); // a full buffer must always hold a complete frame
    }
    return 0;
}

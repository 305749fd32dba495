// Fuzz target for the frame decoder: any bytes from a peer, delivered in pieces whose sizes the input picks,
// must give only frames of an allowed message with an allowed size, or a refusal, never a read out of bounds.
// However the bytes are cut into reads, the same frames and the same refusal must come out: frames are taken
// by moving through the buffer and the rest is moved only when the buffer runs out of room behind it.
#include "base/qxHash.h"
#include "net/qxFrameBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

struct Outcome
{
    std::vector<qxNetFrame> frames;
    qxFrameBuffer::Result last = qxFrameBuffer::Result::NeedMore;
};

Outcome Decode(const uint8_t* data, size_t size, size_t piece, const qxNetAllowList& allowed)
{
    Outcome outcome;
    qxFrameBuffer buffer;
    qxNetFrame frame;
    for (size_t offset = 0; offset < size;)
    {
        const size_t count = std::min(piece, size - offset);
        const int32_t taken = buffer.Append(data + offset, static_cast<int32_t>(count));
        offset += static_cast<size_t>(taken);
        while ((outcome.last = buffer.TakeFrame(allowed, &frame)) == qxFrameBuffer::Result::Frame)
        {
            const auto payloadSize = static_cast<int32_t>(frame.payload.size());
            if (frame.header.length != payloadSize + kFrameHeaderSize ||
                !allowed.Accepts(frame.header.messageId, payloadSize))
                std::abort();
            outcome.frames.push_back(frame);
        }
        if (outcome.last != qxFrameBuffer::Result::NeedMore)
            return outcome;
        if (taken == 0 && buffer.FreeBytes() == 0)
            std::abort(); // a full buffer must always hold a complete frame
    }
    return outcome;
}

bool Same(const Outcome& a, const Outcome& b)
{
    if (a.last != b.last || a.frames.size() != b.frames.size())
        return false;
    for (size_t i = 0; i < a.frames.size(); ++i)
    {
        const qxNetFrame& x = a.frames[i];
        const qxNetFrame& y = b.frames[i];
        if (x.header.target != y.header.target || x.header.messageId != y.header.messageId || x.payload != y.payload)
            return false;
    }
    return true;
}

} // namespace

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
    const Outcome pieces = Decode(data + 1, size - 1, piece, allowed);
    const Outcome whole = Decode(data + 1, size - 1, size, allowed);
    if (!Same(pieces, whole))
        std::abort();
    return 0;
}

// A peer flooding the host with the smallest frames it may send (a 4-byte payload, 16 bytes on the wire):
// the cost of cutting them out of the receive buffer must grow with the bytes received, whatever each read
// brings. Four views: the frame buffer alone, fed as the socket fills it (64 KB reads); the same flood read in
// smaller pieces, whose cost per byte must not change; the same bytes in maximum-size frames, the baseline
// that shows what is left per frame (header, allow-list check, payload copy); and whole host updates on the
// in-process network, where the flood arrives on one connection.
#include "base/qxHash.h"
#include "net/qxFrameBuffer.h"
#include "net/qxNetServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

constexpr int32_t kPing = HashName("BenchPing");
constexpr int32_t kBlock = HashName("BenchBlock");

qxNetAllowList BenchAllowList()
{
    qxNetAllowList allowed;
    allowed.Allow(kPing, 4);
    allowed.Allow(kBlock, 0, kMaxFramePayload);
    return allowed;
}

// At least `bytes` of whole frames with payloads of payloadSize.
std::vector<uint8_t> Flood(int64_t bytes, int32_t payloadSize)
{
    const std::vector<uint8_t> payload(static_cast<size_t>(payloadSize), 0x5A);
    const int32_t id = payloadSize == 4 ? kPing : kBlock;
    std::vector<uint8_t> stream;
    while (static_cast<int64_t>(stream.size()) < bytes)
        AppendFrame(stream, 7, id, payload.data(), payloadSize);
    return stream;
}

// Feeds the stream in reads of up to `read` bytes (64 KB: as a socket with a full kernel buffer delivers it),
// taking every complete frame after each read.
void FeedAll(const std::vector<uint8_t>& stream, const qxNetAllowList& allowed, benchmark::State& state,
             size_t read = kMaxFrameSize)
{
    qxFrameBuffer buffer;
    qxNetFrame frame;
    int64_t frames = 0;
    for (size_t offset = 0; offset < stream.size();)
    {
        offset += static_cast<size_t>(
            buffer.Append(stream.data() + offset, static_cast<int32_t>(std::min(stream.size() - offset, read))));
        while (buffer.TakeFrame(allowed, &frame) == qxFrameBuffer::Result::Frame)
            ++frames;
    }
    if (buffer.Count() != 0)
        state.SkipWithError("frames left in the buffer");
    benchmark::DoNotOptimize(frames);
}

void BM_FrameBufferTinyFrames(benchmark::State& state)
{
    const qxNetAllowList allowed = BenchAllowList();
    const std::vector<uint8_t> stream = Flood(state.range(0), 4);
    for (auto _ : state)
        FeedAll(stream, allowed, state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
    state.SetComplexityN(static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_FrameBufferTinyFrames)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Complexity(benchmark::oN);

// The same 1 MB of tiny frames read 1 KB to 64 KB at a time: the cost per byte must not depend on how much
// each read brings.
void BM_FrameBufferTinyFramesByRead(benchmark::State& state)
{
    const qxNetAllowList allowed = BenchAllowList();
    const std::vector<uint8_t> stream = Flood(1 << 20, 4);
    for (auto _ : state)
        FeedAll(stream, allowed, state, static_cast<size_t>(state.range(0)));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_FrameBufferTinyFramesByRead)->RangeMultiplier(4)->Range(1 << 10, 64 << 10);

void BM_FrameBufferLargeFrames(benchmark::State& state)
{
    const qxNetAllowList allowed = BenchAllowList();
    const std::vector<uint8_t> stream = Flood(state.range(0), kMaxFramePayload);
    for (auto _ : state)
        FeedAll(stream, allowed, state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
    state.SetComplexityN(static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_FrameBufferLargeFrames)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Complexity(benchmark::oN);

class BenchRouter final : public qxNetDispatcher
{
  public:
    BenchRouter() : m_allowed(BenchAllowList()) {}
    int32_t Dispatch(int32_t, int32_t messageId, void*, int32_t, int32_t) override
    {
        delivered += messageId == kPing ? 1 : 0;
        return 1;
    }
    int32_t AllocateHandle() override { return m_next++; }
    const qxNetAllowList& GetAllowList() const override { return m_allowed; }

    int64_t delivered = 0;

  private:
    qxNetAllowList m_allowed;
    int32_t m_next = 3;
};

// A host with one flooding peer on the in-process network: the time from the flood being on the wire to the
// host having delivered every frame, over as many updates as its receive budget needs.
void BM_HostUpdatesUnderFlood(benchmark::State& state)
{
    const auto sockets = CreateMemorySocketSystem();
    BenchRouter router;
    qxNetServer server(*sockets);
    server.SetRouter(&router);
    if (!server.Start(u"127.0.0.1", 0, false))
    {
        state.SkipWithError("cannot start the host");
        return;
    }
    qxSocketHandle peer = sockets->Open(qxSocketKind::Stream);
    sockets->SetSendBufferSize(peer, 64 << 20);
    sockets->Connect(peer, {kLoopbackIp, static_cast<uint16_t>(server.GetPort())});
    server.Update(0.001f);
    const std::vector<uint8_t> stream = Flood(state.range(0), 4);
    const auto frames = static_cast<int64_t>(stream.size() / 16);
    for (auto _ : state)
    {
        state.PauseTiming();
        router.delivered = 0;
        for (size_t sent = 0; sent < stream.size();)
            sent += static_cast<size_t>(
                sockets->Send(peer, stream.data() + sent, static_cast<int32_t>(stream.size() - sent)).count);
        state.ResumeTiming();
        while (router.delivered < frames && server.GetConnectionCount() == 1)
            server.Update(0.001f);
        if (router.delivered < frames)
        {
            state.SkipWithError("the host closed the flooding connection");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
    state.SetComplexityN(static_cast<int64_t>(stream.size()));
    sockets->Close(peer);
}
BENCHMARK(BM_HostUpdatesUnderFlood)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Complexity(benchmark::oN);

} // namespace

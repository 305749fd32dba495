// The video device's shared helpers, on the in-memory device: colour packing, primitive counts, the target
// stacks and the dynamic-buffer locking rule.
#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"

#include <gtest/gtest.h>

#include <memory>

TEST(qxVideoDeviceTest, ColourPackingTruncatesAndClamps)
{
    EXPECT_EQ(PackColor({0.999f, 1.0f, 0.0f, 1.0f}), 0xFFFEFF00u);
    // Out of range channels clamp instead of wrapping into dark or into the neighbouring byte.
    EXPECT_EQ(PackColor({1.5f, -0.25f, 2.0f, 1.0f}), 0xFFFF00FFu);
}

TEST(qxVideoDeviceTest, PrimitiveCounts)
{
    struct Case
    {
        int32_t type;
        int32_t elements;
        int32_t primitives;
    };
    for (const Case& c : {Case{1, 5, 5}, Case{2, 5, 2}, Case{3, 5, 4}, Case{4, 7, 2}, Case{5, 5, 3}, Case{6, 5, 3},
                          Case{0, 6, 0}, Case{7, 6, 0}, Case{4, 2, 0}})
        EXPECT_EQ(PrimitiveCount(c.type, c.elements), c.primitives) << c.type << " " << c.elements;
}

TEST(qxVideoDeviceTest, PopRestoresWhatWasCurrentBeforeThePush)
{
    qxNullVideoDevice device(64, 32);
    qxTextureDesc desc;
    desc.imageWidth = 16;
    desc.imageHeight = 8;
    std::unique_ptr<qxTexture> first(device.CreateRenderSurface(desc));
    std::unique_ptr<qxTexture> second(device.CreateRenderSurface(desc));

    device.PushRenderTarget(first.get());
    EXPECT_EQ(device.GetViewportWidth(), 16);
    // A direct bind replaces only the pushed level.
    device.SetRenderTarget(second.get());
    EXPECT_EQ(device.PopRenderTarget(), nullptr);
    EXPECT_EQ(device.GetRenderTarget(), nullptr);
    EXPECT_EQ(device.GetViewportWidth(), 64);
    EXPECT_EQ(device.GetViewportHeight(), 32);
    // The bottom of the stack is never popped.
    EXPECT_EQ(device.PopRenderTarget(), nullptr);
}

namespace
{

// Records the flags of each lock.
class FlagBuffer : public qxVertexBuffer
{
  public:
    explicit FlagBuffer(int32_t count) : qxVertexBuffer(4, count), bytes(static_cast<size_t>(count) * 4) {}
    bool IsValid() const override { return true; }
    void* Lock(qxRange range, uint32_t flags) override
    {
        locks.push_back({range.first, static_cast<int32_t>(flags)});
        return bytes.data() + range.first * 4;
    }
    void* GetElement(int32_t) override { return nullptr; }
    void Unlock() override {}

    std::vector<uint8_t> bytes;
    std::vector<std::pair<int32_t, int32_t>> locks;
};

} // namespace

TEST(qxVideoDeviceTest, DynamicBufferAppendsThenWrapsWithADiscard)
{
    qxDynamicBuffer dynamic;
    dynamic.vertices = std::make_unique<FlagBuffer>(10);
    const FlagBuffer& buffer = static_cast<const FlagBuffer&>(*dynamic.vertices);

    EXPECT_NE(dynamic.Lock(4), nullptr);
    dynamic.writePosition += 4;
    dynamic.Lock(4);
    dynamic.writePosition += 4;
    // 8 + 2 reaches the capacity exactly: start again at 0 with a discard.
    dynamic.Lock(2);
    EXPECT_EQ(dynamic.writePosition, 0);
    const std::vector<std::pair<int32_t, int32_t>> expected{
        {0, qxLockNoOverwrite}, {4, qxLockNoOverwrite}, {0, qxLockDiscard}};
    EXPECT_EQ(buffer.locks, expected);

    qxDynamicBuffer empty;
    EXPECT_EQ(empty.Lock(1), nullptr);
}

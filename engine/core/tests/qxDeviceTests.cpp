// The headless devices behave as the interfaces promise: the video device's draws, statistics, target
// stacks, texture cache, read-back and occlusion queries; the scripted input device's presses
// and repeats; font measurement.
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "core/qxFixedFont.h"
#include "core/qxIndexBuffer.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxOcclusionQuery.h"
#include "core/qxScriptedInputDevice.h"
#include "core/qxTexture.h"
#include "core/qxTextureLoader.h"
#include "core/qxVertexBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Drives the headless video device, its occlusion queries, the scripted input device and the fixed
// font, and checks what they report. Each test builds its own device or font. Textures and buffers
// come back as raw pointers that the test deletes while the device still lives. Sharing is proved
// by comparing the addresses of texel arrays, not their contents, and queued input or ended
// queries show results only after the Update, Present or poll that processes them.
TEST(qxNullVideoDevice, DrawsCountPrimitivesAndSkipUnknownTypes)
{
    qxNullVideoDevice video;
    struct Case
    {
        int32_t type;
        int32_t elements;
        int32_t primitives; // 0: no draw call at all
    };
    // Leftover elements are dropped: 5 in a line list make 2 lines, 7 in a triangle list make 2
    // triangles. Strips and fans lose only their lead-in, so 5 give 4 lines or 3 triangles. Types
    // 0 and 7 lie just outside the enum.
    const Case cases[] = {{qxPointList, 5, 5},
                          {qxLineList, 5, 2},
                          {qxLineStrip, 5, 4},
                          {qxTriangleList, 7, 2},
                          {qxTriangleStrip, 5, 3},
                          {qxTriangleFan, 5, 3},
                          {qxTriangleList, 2, 0},
                          {0, 9, 0},
                          {7, 9, 0}};
    for (const Case& c : cases)
    {
        // Zeroes the statistics, so each case is counted alone.
        video.BeginScene();
        video.Draw({0, c.elements}, c.type);
        // With the triangle list of 7, the two draws together give 2 calls, 4 primitives and 107
        // vertices.
        video.DrawIndexed({0, c.elements}, {0, 100}, c.type);
        EXPECT_EQ(video.GetStats().drawCalls, c.primitives > 0 ? 2 : 0) << c.type << " " << c.elements;
        EXPECT_EQ(video.GetStats().primitives, 2 * c.primitives);
        // Both draws count their vertex range: the elements, and the 100 vertices the indices address.
        EXPECT_EQ(video.GetStats().vertices, c.primitives > 0 ? c.elements + 100 : 0);
    }
}

TEST(qxNullVideoDevice, TargetStacksStreamsAndViewport)
{
    qxNullVideoDevice video(320, 200);
    qxTextureDesc desc;
    desc.imageWidth = desc.surfaceWidth = 64;
    desc.imageHeight = desc.surfaceHeight = 32;
    qxTexture* const target = video.CreateRenderSurface(desc);
    video.PushRenderTarget(target);
    EXPECT_EQ(video.GetRenderTarget(), target);
    EXPECT_EQ(video.GetViewportWidth(), 64);
    // The result is the target in force after the pop, not the one removed; null stands for the
    // back buffer, whose size the viewport takes again.
    EXPECT_EQ(video.PopRenderTarget(), nullptr);
    EXPECT_EQ(video.GetViewportWidth(), 320);
    EXPECT_EQ(video.GetViewportHeight(), 200);
    // Popping the last entry keeps the back buffer.
    EXPECT_EQ(video.PopRenderTarget(), nullptr);
    delete target;

    qxVertexBuffer* const a = video.CreateVertexBuffer(20, 4, false, true);
    qxVertexBuffer* const b = video.CreateVertexBuffer(20, 4, false, true);
    video.SetStreamSource(0, a);
    video.SetStreamSource(1, b);
    // Clearing stream 0 clears stream 1 as well, so neither buffer is still bound when it is
    // deleted.
    video.SetStreamSource(0, nullptr);
    EXPECT_EQ(video.GetStreamSource(0), nullptr);
    EXPECT_EQ(video.GetStreamSource(1), nullptr);
    delete a;
    delete b;

    // The sides differ by 100.4 and 50.2, which become 100 and 50 whole pixels.
    video.SetViewport(nullptr, {10.5f, 20.0f, 110.9f, 70.2f}, 0.0f, 1.0f);
    EXPECT_EQ(video.GetViewportWidth(), 100);
    EXPECT_EQ(video.GetViewportHeight(), 50);
}

TEST(qxNullVideoDevice, IndexBufferWidthFollowsTheVertexCount)
{
    qxNullVideoDevice video;
    // With 65536 vertices the highest index is 65535, the last that fits 16 bits; one vertex more
    // needs the wide format.
    qxIndexBuffer* const small = video.CreateIndexBuffer(10, 65536, false, true);
    qxIndexBuffer* const large = video.CreateIndexBuffer(10, 65537, false, true);
    EXPECT_TRUE(small->Is16Bit());
    EXPECT_FALSE(large->Is16Bit());
    small->Lock({0, 10}, 0);
    for (int32_t i = 0; i < 10; ++i)
        *small->GetElement(i) = static_cast<uint32_t>(i);
    small->Unlock();
    // Locking again for reading shows that the written indices outlive the first lock.
    small->Lock({0, 10}, qxLockRead);
    EXPECT_EQ(*small->GetElement(9), 9u);
    delete small;
    delete large;
}

TEST(qxNullVideoDevice, GetTextureSharesOneCheckerboardPerName)
{
    qxNullVideoDevice video;
    qxTexture* const first = video.GetTexture(u"Missing.QXT");
    qxTexture* const second = video.GetTexture(u"Missing.QXT");
    ASSERT_NE(first, second);
    // The handles differ but point at one texel array, so the second request made no new resource.
    EXPECT_EQ(qxNullVideoDevice::GetTexels(first, 0), qxNullVideoDevice::GetTexels(second, 0));
    const std::vector<uint8_t>& texels = *qxNullVideoDevice::GetTexels(first, 0);
    EXPECT_EQ(first->GetImageWidth(), 64);
    // Three bytes per texel and 64 texels per row without padding: texel (1, 0) starts at byte 3
    // and (0, 1) at byte 192.
    EXPECT_EQ(texels[0], 0);        // (0, 0): even
    EXPECT_EQ(texels[3], 255);      // (1, 0): odd
    EXPECT_EQ(texels[64 * 3], 255); // (0, 1): odd
    first->SetAddressU(qxAddressClamp);
    delete first;
    delete second;
    // With every handle gone the next request makes a new resource.
    qxTexture* const again = video.GetTexture(u"Missing.QXT");
    EXPECT_EQ(NarrowString(again->GetName()), "Missing.QXT");
    delete again;
}

TEST(qxNullVideoDevice, TextureCacheKeepsEachNameApartAsHandlesComeAndGo)
{
    qxNullVideoDevice video;
    std::vector<std::unique_ptr<qxTexture>> a;
    std::vector<std::unique_ptr<qxTexture>> b;
    for (int32_t i = 0; i < 2; ++i)
    {
        a.emplace_back(video.GetTexture(u"A.QXT"));
        b.emplace_back(video.GetTexture(u"B.QXT"));
    }
    const std::vector<uint8_t>* const texelsA = qxNullVideoDevice::GetTexels(a[0].get(), 0);
    const std::vector<uint8_t>* const texelsB = qxNullVideoDevice::GetTexels(b[0].get(), 0);
    EXPECT_NE(texelsA, texelsB);
    EXPECT_EQ(qxNullVideoDevice::GetTexels(a[1].get(), 0), texelsA);
    // The loader's own handle goes first, and a texture the cache never held comes and goes: the names still
    // share what their remaining handles hold.
    a.erase(a.begin());
    qxTextureDesc desc;
    desc.imageWidth = desc.imageHeight = desc.surfaceWidth = desc.surfaceHeight = 4;
    // Deleting a texture that was never cached must not disturb the entries of A and B.
    delete video.CreateTexture(desc);
    a.emplace_back(video.GetTexture(u"A.QXT"));
    b.emplace_back(video.GetTexture(u"B.QXT"));
    // One older handle of A is left after the erase, and that is enough for the new request to
    // find the same texels.
    EXPECT_EQ(qxNullVideoDevice::GetTexels(a.back().get(), 0), texelsA);
    EXPECT_EQ(qxNullVideoDevice::GetTexels(b.back().get(), 0), texelsB);
    EXPECT_EQ(NarrowString(a.back()->GetName()), "A.QXT");
}

TEST(qxNullVideoDevice, ClearAndReadBackFromTheTopRow)
{
    qxNullVideoDevice video(2, 2);
    // Half green is 127.5 of 255 and is cut to 127, hence 0x7F in the expected 0xFFFF7F00 (alpha,
    // red, green, blue).
    video.Clear(qxClearTarget, qxColor(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    // Marks the second pixel of the top row; finding it at index 1 of the read-back shows that
    // rows run from the top.
    video.BackBuffer()[1] = 0x01020304u;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(video.ReadFrontBuffer(pixels));
    EXPECT_EQ(pixels, std::vector<uint32_t>(4, 0)); // nothing presented yet
    video.Present();
    ASSERT_TRUE(video.ReadFrontBuffer(pixels));
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFFFF7F00u, 0x01020304u, 0xFFFF7F00u, 0xFFFF7F00u}));
    video.SetReadBackFails(true);
    EXPECT_FALSE(video.ReadFrontBuffer(pixels));
}

namespace
{
// Records each answer in order. With releaseOnResult it releases itself from inside the callback,
// so the device's poll must cope with its set of queries shrinking under it.
class qxTestQuery : public qxOcclusionQuery
{
  public:
    void OnQueryResult(bool occluded) override
    {
        results.push_back(occluded);
        if (releaseOnResult)
            device->ReleaseOcclusionQuery(this);
    }
    std::vector<bool> results;
    bool releaseOnResult = false;
};
} // namespace

TEST(qxNullVideoDevice, OcclusionQueriesAnswerOnThePollAfterPresent)
{
    // Held by pointer so that the test can destroy the device before the queries; declared later,
    // they would otherwise go first.
    auto video = std::make_unique<qxNullVideoDevice>();
    qxTestQuery ended;
    qxTestQuery neverEnded;
    qxTestQuery selfReleasing;
    for (qxTestQuery* query : {&ended, &neverEnded, &selfReleasing})
        video->AcquireOcclusionQuery(query);
    EXPECT_EQ(ended.device, video.get());
    EXPECT_NE(ended.hardwareQuery, neverEnded.hardwareQuery);
    selfReleasing.releaseOnResult = true;
    // Present lowers this to 1, and the two polls further down leave it at 0, not below.
    neverEnded.countdown = 2;
    for (qxTestQuery* query : {&ended, &selfReleasing})
    {
        query->Begin();
        query->End();
    }
    EXPECT_TRUE(ended.issued);
    EXPECT_TRUE(ended.results.empty()) << "answered at the poll, not before";

    // Present polls: every sample passed unless the test says otherwise.
    video->Present();
    EXPECT_EQ(ended.results, std::vector<bool>{false});
    EXPECT_FALSE(ended.issued);
    EXPECT_TRUE(neverEnded.results.empty());
    EXPECT_EQ(neverEnded.countdown, 1);
    EXPECT_EQ(selfReleasing.results, std::vector<bool>{false});
    // Releasing clears the query's link to its device, and the count falls from 3 to 2.
    EXPECT_EQ(selfReleasing.device, nullptr);
    EXPECT_EQ(video->GetQueryCount(), 2);

    // No samples: hidden. An answer is given once per End.
    video->SetVisibleSamples(0);
    ended.Begin();
    ended.End();
    // Two polls follow a single End, yet only one new answer is added: true, as no sample was
    // visible.
    video->PollOcclusionQueries(false);
    video->PollOcclusionQueries(true);
    EXPECT_EQ(ended.results, (std::vector<bool>{false, true}));
    EXPECT_EQ(neverEnded.countdown, 0);

    // A released query's number goes to the next one; queries outliving the device forget it.
    video->AcquireOcclusionQuery(&selfReleasing);
    EXPECT_EQ(video->GetCreatedQueryCount(), 3);
    // All three queries are still acquired here, so the device itself has to clear their links.
    video.reset();
    for (qxTestQuery* query : {&ended, &neverEnded, &selfReleasing})
    {
        EXPECT_EQ(query->device, nullptr);
        EXPECT_EQ(query->hardwareQuery, 0u);
    }
}

TEST(qxScriptedInputDevice, PressesReleasesAndTypedText)
{
    qxScriptedInputDevice input(1);
    // A tap is a press and a release within one update: both edges show, but the key is not down
    // afterwards. The controller button is only pressed, so it stays down.
    input.QueueTap(qxKeyEnter);
    input.QueuePress(qxControllerFirst + qxControllerCodes * 0 + 5);
    input.Update(0.02f);
    EXPECT_TRUE(input.WasPressed(qxKeyEnter));
    EXPECT_TRUE(input.WasReleased(qxKeyEnter));
    EXPECT_FALSE(input.IsDown(qxKeyEnter));
    EXPECT_TRUE(input.IsDown(qxControllerFirst + 5));
    // Button 6 of a second controller that is not attached.
    EXPECT_FALSE(input.IsDown(qxControllerFirst + qxControllerCodes + 5));
    // The next update drops the edges of the last one and keeps what is held.
    input.Update(0.02f);
    EXPECT_FALSE(input.WasPressed(qxKeyEnter));
    EXPECT_TRUE(input.IsDown(qxControllerFirst + 5));

    qxTextTarget back, front;
    input.AddTextTarget(&back);
    input.AddTextTarget(&front);
    // Character 8 is backspace; on an empty text it changes nothing and the counter does not go
    // below 0.
    input.TypeCharacter(8);
    EXPECT_TRUE(front.text.IsEmpty());
    EXPECT_EQ(front.counter, 0);
    // The backspace removes the b, leaving "ac" and a counter of 2. Only the target added last
    // receives text.
    input.QueueText(u"ab\bc");
    input.Update(0.02f);
    EXPECT_EQ(NarrowString(front.text), "ac");
    EXPECT_EQ(front.counter, 2);
    EXPECT_TRUE(back.text.IsEmpty());
}

TEST(qxFixedFont, MeasurementSkipsColourCodes)
{
    qxFixedFont font(10.0f);
    // Each shown character is 10 wide. A caret with a digit takes no width, a doubled caret counts
    // as one character, and a lone caret at the end counts as itself.
    const std::pair<const char16_t*, float> cases[] = {
        {u"", 0.0f}, {u"word", 40.0f}, {u"^1word^7", 40.0f}, {u"a^^b", 30.0f}, {u"ab^", 30.0f}};
    for (const auto& [text, width] : cases)
        EXPECT_FLOAT_EQ(font.GetTextWidth(text), width) << NarrowString(text);
    EXPECT_EQ(font.GetIndexAtX(u"abcd", 0.0f, {0, 4}), 0);
    EXPECT_EQ(font.GetIndexAtX(u"abcd", 25.0f, {0, 4}), 2);
    // The shown caret spans 10 to 20, so 15 falls on it; the result is 2, the second caret of the
    // pair.
    EXPECT_EQ(font.GetIndexAtX(u"a^^b", 15.0f, {0, 4}), 2);
    EXPECT_EQ(font.GetIndexAtX(u"abcd", 100.0f, {0, 4}), 4);
}

namespace
{

// Reads "*.TST" files as 32 x 16 textures; a file whose name holds "BAD" does not decode.
class qxTestTextureLoader : public qxTextureLoader
{
  public:
    qxTestTextureLoader()
    {
        extensions.Resize(1);
        extensions[0] = u".TST";
    }
    qxTexture* Load(const qxString& path, qxVideoDevice& device) override
    {
        // Counted before the name check, so a failed load counts too.
        ++loads;
        if (path.Find(u"BAD") < path.Length())
            return nullptr;
        qxTextureDesc desc;
        desc.imageWidth = desc.surfaceWidth = 32;
        desc.imageHeight = desc.surfaceHeight = 16;
        return device.CreateTexture(desc);
    }
    // Static because the device takes ownership of the loader. It keeps growing over the whole
    // run, so the test compares differences.
    static inline int loads = 0;
};

} // namespace

TEST(qxNullVideoDevice, GetTextureResolvesThroughTheFactoryAndItsLoaders)
{
    qxTestFolder folder;
    folder.Write("Textures/Wall.tst", "x");
    folder.Write("Textures/Bad.tst", "x");
    MountGameFolder();
    qxNullVideoDevice video;
    video.GetResources().textures.AddSearchFolder(u"Textures");
    video.GetResources().textures.AddDecoder(std::make_unique<qxTestTextureLoader>());
    const int loadsBefore = qxTestTextureLoader::loads;

    qxTexture* const first = video.GetTexture(u"Wall.TST");
    qxTexture* const second = video.GetTexture(u"Wall.TST");
    EXPECT_EQ(qxTestTextureLoader::loads - loadsBefore, 1);
    EXPECT_EQ(first->GetImageWidth(), 32);
    EXPECT_EQ(qxNullVideoDevice::GetTexels(first, 0), qxNullVideoDevice::GetTexels(second, 0));
    // A texture found on disk is named by its resolved path, in capitals with a backslash, whereas
    // a missing one keeps the name as requested.
    EXPECT_EQ(NarrowString(second->GetName()), "TEXTURES\\WALL.TST");
    delete first;
    delete second;
    // Both handles are gone, so the cache has let go of the texture and the file is loaded a
    // second time.
    qxTexture* const again = video.GetTexture(u"Wall.TST");
    EXPECT_EQ(qxTestTextureLoader::loads - loadsBefore, 2);
    delete again;

    // A file its loader cannot read, and a name with no loader, give the checkerboard.
    qxTexture* const bad = video.GetTexture(u"Bad.TST");
    // The loader makes textures 32 wide, so a width of 64 shows that the checkerboard took its
    // place.
    EXPECT_EQ(bad->GetImageWidth(), 64);
    folder.Write("Textures/Plain.xyz", "x");
    qxTexture* const unknown = video.GetTexture(u"Plain.XYZ");
    EXPECT_EQ(unknown->GetImageWidth(), 64);
    delete bad;
    delete unknown;
}

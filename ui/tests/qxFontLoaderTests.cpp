// Fonts rasterised ahead on the loader's threads, on the box rasteriser (MORVANE_FONTS=boxes): each comes out
// texel for texel as the font made in place, requests are matched whole, and the loader never draws with a
// face another thread selected.
#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "platform/qxGlyphRasterizer.h"
#include "ui/qxFontLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

constexpr qxColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr qxColor kBlack{0.0f, 0.0f, 0.0f, 1.0f};

qxString Range(char16_t first, int32_t count)
{
    qxString characters;
    for (int32_t k = 0; k < count; ++k)
        characters += static_cast<char16_t>(first + k);
    return characters;
}

// Glyph places, advances, margins, texture sizes and every texel of every texture.
void ExpectSameFont(qxFont& expected, qxFont& actual, const qxString& characters, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(actual.GetMargin(), expected.GetMargin());
    // Each pair of textures is compared once, not once for every glyph on it.
    std::set<std::pair<qxTexture*, qxTexture*>> compared;
    for (int32_t k = 0; k < characters.Length(); ++k)
    {
        qxGlyph want;
        qxGlyph got;
        ASSERT_TRUE(expected.GetGlyph(characters[k], want.source, want.advance, want.texture));
        ASSERT_TRUE(actual.GetGlyph(characters[k], got.source, got.advance, got.texture));
        EXPECT_EQ(got.source.left, want.source.left) << "character " << k;
        EXPECT_EQ(got.source.top, want.source.top) << "character " << k;
        EXPECT_EQ(got.source.right, want.source.right) << "character " << k;
        EXPECT_EQ(got.source.bottom, want.source.bottom) << "character " << k;
        EXPECT_EQ(got.advance, want.advance) << "character " << k;
        ASSERT_NE(got.texture, nullptr);
        ASSERT_NE(want.texture, nullptr);
        if (!compared.insert({want.texture, got.texture}).second)
            continue;
        EXPECT_EQ(got.texture->GetWidth(), want.texture->GetWidth());
        EXPECT_EQ(got.texture->GetHeight(), want.texture->GetHeight());
        const std::vector<uint8_t>* const wantTexels = qxNullVideoDevice::GetTexels(want.texture, 0);
        const std::vector<uint8_t>* const gotTexels = qxNullVideoDevice::GetTexels(got.texture, 0);
        ASSERT_NE(wantTexels, nullptr);
        ASSERT_NE(gotTexels, nullptr);
        EXPECT_TRUE(*gotTexels == *wantTexels) << "character " << k << ": the texels differ";
    }
}

std::unique_ptr<qxFont> MadeInPlace(const qxFontRequest& request, qxVideoDevice& device)
{
    return MakeFont(request, &device, nullptr);
}

TEST(FontLoader, FontsRasterisedAheadEqualFontsMadeInPlace)
{
    // Glow with its margin, blur that is used up by the first pass, plain glyphs, and a size whose glyphs
    // need two passes (three 600-pixel cells fill a raster).
    const std::vector<qxFontRequest> requests = {
        {FontCharacters(31), {u"Arial", 12, true, 0.25f, 2.0f, kWhite, kBlack}},
        {Range(0x100, 130), {u"Arial", 10, false, 0.5f, 3.0f, kWhite, {0.5f, 0.0f, 0.25f, 1.0f}}},
        {FontCharacters(qxFontDigits), {u"Arial", 22, false, 0.0f, 0.0f, {1.0f, 0.5f, 0.0f, 1.0f}, kBlack}},
        {u"abcd", {u"Arial", 900, true, 0.0f, 0.0f, kWhite, kBlack}},
    };
    qxNullVideoDevice device;
    qxFontLoader loader(requests);
    for (size_t k = 0; k < requests.size(); ++k)
    {
        std::unique_ptr<qxFont> taken = loader.Take(requests[k], &device);
        ASSERT_NE(taken, nullptr) << "request " << k;
        std::unique_ptr<qxFont> inPlace = MadeInPlace(requests[k], device);
        ExpectSameFont(*inPlace, *taken, requests[k].characters, "request " + std::to_string(k));
        // Characters added later are made as the font made in place makes them (the blur is used up alike).
        if (k < 2)
            ExpectSameFont(*inPlace, *taken, u"\u0200\u0201", "request " + std::to_string(k) + ", added later");
    }
    loader.Finish();
}

TEST(FontLoader, FontsRasterisedOnSeveralThreadsEqualFontsMadeInPlaceInWhateverOrderTheyAreTaken)
{
    // More requests than threads, the largest in the middle, and one style twice: each thread
    // reuses its raster from font to font, and every font is handed out whole to whichever take comes.
    const std::vector<qxFontRequest> requests = {
        {FontCharacters(31), {u"Arial", 9, false, 0.0f, 2.0f, kWhite, kBlack}},
        {FontCharacters(31), {u"Arial", 14, true, 0.25f, 0.0f, kWhite, kBlack}},
        {u"wxyz", {u"Arial", 700, true, 0.0f, 3.0f, kWhite, kBlack}},
        {FontCharacters(qxFontDigits), {u"Arial", 22, false, 0.0f, 3.0f, kWhite, kBlack}},
        {FontCharacters(31), {u"Arial", 9, false, 0.0f, 2.0f, kWhite, kBlack}},
        {Range(0x100, 130), {u"Arial", 30, false, 1.0f, 4.0f, kWhite, {0.5f, 0.0f, 0.25f, 1.0f}}},
    };
    static_assert(qxFontLoader::kThreads < 6);
    qxNullVideoDevice device;
    qxFontLoader loader(requests);
    for (size_t k = requests.size(); k-- > 0;)
    {
        std::unique_ptr<qxFont> taken = loader.Take(requests[k], &device);
        ASSERT_NE(taken, nullptr) << "request " << k;
        std::unique_ptr<qxFont> inPlace = MadeInPlace(requests[k], device);
        ExpectSameFont(*inPlace, *taken, requests[k].characters, "request " + std::to_string(k));
    }
    loader.Finish();
}

TEST(FontLoader, OnlyAnEqualUntakenRequestIsHandedOut)
{
    const qxFontRequest asked{u"AB", {u"Arial", 12, false, 0.0f, 2.0f, kWhite, kBlack}};
    qxNullVideoDevice device;
    qxFontLoader loader({asked});
    struct Case
    {
        const char* what;
        qxFontRequest request;
    };
    const Case others[] = {
        {"other characters", {u"ABC", asked.style}},
        {"other face", {asked.characters, {u"Verdana", 12, false, 0.0f, 2.0f, kWhite, kBlack}}},
        {"other size", {asked.characters, {u"Arial", 13, false, 0.0f, 2.0f, kWhite, kBlack}}},
        {"bold", {asked.characters, {u"Arial", 12, true, 0.0f, 2.0f, kWhite, kBlack}}},
        {"blurred", {asked.characters, {u"Arial", 12, false, 0.25f, 2.0f, kWhite, kBlack}}},
        {"other glow", {asked.characters, {u"Arial", 12, false, 0.0f, 3.0f, kWhite, kBlack}}},
        {"other glyph colour", {asked.characters, {u"Arial", 12, false, 0.0f, 2.0f, kBlack, kBlack}}},
        {"other glow colour", {asked.characters, {u"Arial", 12, false, 0.0f, 2.0f, kWhite, kWhite}}},
    };
    for (const Case& other : others)
        EXPECT_EQ(loader.Take(other.request, &device), nullptr) << other.what;
    EXPECT_NE(loader.Take(asked, &device), nullptr);
    EXPECT_EQ(loader.Take(asked, &device), nullptr) << "each request is handed out once";
    // Whatever the loader does not hold is made in place.
    std::unique_ptr<qxFont> made = MakeFont(asked, &device, &loader);
    ASSERT_NE(made, nullptr);
    // Less the margin, two advances of half the 16-pixel em.
    EXPECT_EQ(made->GetTextWidth(u"AB"), 14.0f);
}

TEST(FontLoader, TheLoaderNeverDrawsWithAFaceAnotherThreadSelected)
{
    // This thread holds the rasteriser as another font's pass does, and keeps selecting other faces while the
    // loader starts: a loader that drew without holding it would measure and draw with those faces.
    const std::vector<qxFontRequest> requests = {
        {FontCharacters(31), {u"Arial", 20, true, 0.0f, 0.0f, kWhite, kBlack}},
        {FontCharacters(31), {u"Arial", 11, false, 0.0f, 0.0f, kWhite, kBlack}},
    };
    qxNullVideoDevice device;
    qxGlyphRasterizer& rasterizer = GetGlyphRasterizer();
    std::unique_ptr<qxFontLoader> loader;
    {
        const std::lock_guard<std::mutex> hold(rasterizer.GetLock());
        loader = std::make_unique<qxFontLoader>(requests);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        for (int32_t n = 0; std::chrono::steady_clock::now() < until; ++n)
        {
            rasterizer.SelectFont("Arial", 5 + n % 7, n % 2 == 0);
            int32_t width = 0;
            int32_t height = 0;
            rasterizer.Measure(u'W', width, height);
        }
    }
    for (const qxFontRequest& request : requests)
    {
        const std::unique_ptr<qxFont> taken = loader->Take(request, &device);
        ASSERT_NE(taken, nullptr);
        const std::unique_ptr<qxFont> inPlace = MadeInPlace(request, device);
        ExpectSameFont(*inPlace, *taken, request.characters, "size " + std::to_string(request.style.size));
    }
}

TEST(FontLoader, AStoppedLoaderStartsNoFurtherFontGivesUpThoseInProgressAndLeavesThemToBeMadeInPlace)
{
    // The rasteriser is held while the loader starts, so each thread stays in its first font until the stop;
    // a program that ends early then waits for no font at all.
    std::vector<qxFontRequest> requests;
    for (int32_t size = 10; size < 10 + qxFontLoader::kThreads + 3; ++size)
        requests.push_back({u"AB", {u"Arial", size, false, 0.0f, 2.0f, kWhite, kBlack}});
    qxNullVideoDevice device;
    qxGlyphRasterizer& rasterizer = GetGlyphRasterizer();
    qxFontLoader loader(requests);
    {
        const std::lock_guard<std::mutex> hold(rasterizer.GetLock());
        // Threads that start no font at all show in the count below; this waits for every one to start.
        for (int32_t n = 0; n < 5000 && loader.GetStartedCount() < qxFontLoader::kThreads; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(loader.GetStartedCount(), qxFontLoader::kThreads);
        loader.Stop();
    }
    loader.Finish();
    EXPECT_EQ(loader.GetStartedCount(), qxFontLoader::kThreads);
    for (size_t k = 0; k < requests.size(); ++k)
    {
        EXPECT_EQ(loader.Take(requests[k], &device), nullptr) << "request " << k;
        // Made in place instead, whole.
        const std::unique_ptr<qxFont> made = MakeFont(requests[k], &device, &loader);
        ASSERT_NE(made, nullptr);
        ExpectSameFont(*MadeInPlace(requests[k], device), *made, requests[k].characters,
                       "request " + std::to_string(k));
    }
}

TEST(FontLoader, ThePreparationRunsOnceBeforeAnyFontAndPrepareAndTakeWaitForIt)
{
    // The program registers its own font file there: a font rasterised before it would take another face.
    const std::vector<qxFontRequest> requests = {
        {u"AB", {u"Arial", 12, false, 0.0f, 2.0f, kWhite, kBlack}},
        {u"CD", {u"Arial", 15, true, 0.0f, 0.0f, kWhite, kBlack}},
        {u"EF", {u"Arial", 18, false, 0.5f, 3.0f, kWhite, kBlack}},
        {u"GH", {u"Arial", 21, false, 0.0f, 2.0f, kWhite, kBlack}},
    };
    std::atomic<int32_t> runs{0};
    std::atomic<bool> released{false};
    std::atomic<int32_t> startedDuring{-1};
    std::unique_ptr<qxFontLoader> loader;
    loader = std::make_unique<qxFontLoader>(requests, [&] {
        ++runs;
        while (!released)
            std::this_thread::yield();
        startedDuring = loader->GetStartedCount();
    });
    for (int32_t n = 0; n < 5000 && runs == 0; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(runs, 1);
    // The other threads wait for it rather than start a font.
    for (int32_t n = 0; n < 2000; ++n)
        std::this_thread::yield();
    EXPECT_EQ(loader->GetStartedCount(), 0);
    released = true;
    loader->Prepare();
    EXPECT_EQ(startedDuring, 0);
    qxNullVideoDevice device;
    for (const qxFontRequest& request : requests)
    {
        const std::unique_ptr<qxFont> taken = loader->Take(request, &device);
        ASSERT_NE(taken, nullptr);
        ExpectSameFont(*MadeInPlace(request, device), *taken, request.characters,
                       "size " + std::to_string(request.style.size));
    }
    loader->Finish();
    EXPECT_EQ(runs, 1);
}

TEST(FontLoader, AFontWantedBeforeAThreadReachedItIsRasterisedByTheThreadThatWantsIt)
{
    // The threads are held in their first fonts; the last request, wanted now, is not left behind the others.
    std::vector<qxFontRequest> requests;
    for (int32_t size = 10; size < 10 + qxFontLoader::kThreads + 4; ++size)
        requests.push_back({u"AB", {u"Arial", size, false, 0.0f, 2.0f, kWhite, kBlack}});
    const qxFontRequest wanted = requests.back();
    qxNullVideoDevice device;
    qxGlyphRasterizer& rasterizer = GetGlyphRasterizer();
    qxFontLoader loader(requests, {}, 1);
    std::unique_ptr<qxFont> taken;
    std::thread taker;
    {
        const std::lock_guard<std::mutex> hold(rasterizer.GetLock());
        for (int32_t n = 0; n < 5000 && loader.GetStartedCount() < qxFontLoader::kThreads; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(loader.GetStartedCount(), qxFontLoader::kThreads);
        taker = std::thread([&] { taken = loader.Take(wanted, &device); });
        // Started by the taker while every thread still waits in its first font.
        for (int32_t n = 0; n < 5000 && loader.GetStartedCount() < qxFontLoader::kThreads + 1; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(loader.GetStartedCount(), qxFontLoader::kThreads + 1);
    }
    taker.join();
    ASSERT_NE(taken, nullptr);
    ExpectSameFont(*MadeInPlace(wanted, device), *taken, wanted.characters, "the wanted font");
    // The threads pass over it and make every other one.
    for (size_t k = 0; k + 1 < requests.size(); ++k)
    {
        const std::unique_ptr<qxFont> font = loader.Take(requests[k], &device);
        ASSERT_NE(font, nullptr) << "request " << k;
        ExpectSameFont(*MadeInPlace(requests[k], device), *font, requests[k].characters,
                       "request " + std::to_string(k));
    }
    EXPECT_EQ(loader.Take(wanted, &device), nullptr) << "handed out once";
    loader.Finish();
    EXPECT_EQ(loader.GetStartedCount(), static_cast<int32_t>(requests.size()));
}

} // namespace

// Text: the start-up cost of the engine's HUD font (every common character rasterised, blurred and given its
// outline glow) and the CPU cost of a frame of HUD text through the 2-D drawer, in glyphs per second.
#include "qxGDIFont.h"
#include "qxNullVideoDevice.h"
#include "qxVideoSpriteBatch.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr qxColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr qxColor kBlack{0.0f, 0.0f, 0.0f, 1.0f};

void HudFontCreation(benchmark::State& state)
{
    qxNullVideoDevice device;
    for (auto _ : state)
    {
        std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, true, 0.25f, 2.0f, kWhite, kBlack, &device));
        benchmark::DoNotOptimize(font.get());
    }
}
BENCHMARK(HudFontCreation)->Unit(benchmark::kMillisecond);

void HudTextFrame(benchmark::State& state)
{
    qxNullVideoDevice device(1024, 768);
    qxVideoSpriteBatch batch(&device);
    std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, true, 0.25f, 2.0f, kWhite, kBlack, &device));
    const qxString line(u"^3Lap ^72/3   ^1Position ^74   Time 01:23.45");
    int64_t glyphs = 0;
    for (auto _ : state)
    {
        device.ClearCalls();
        for (int32_t row = 0; row < 50; ++row)
        {
            batch.DrawText(line, font.get(), {10.0f, 12.0f * static_cast<float>(row)}, kWhite, nullptr, true);
            glyphs += 33;
        }
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(HudTextFrame)->Unit(benchmark::kMicrosecond);

} // namespace

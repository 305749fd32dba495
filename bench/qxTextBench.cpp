// Text: the start-up cost of the engine's HUD font (every common character rasterised, blurred and given its
// outline glow); the CPU cost of a frame of HUD text through the 2-D drawer, in glyphs per second, beside
// the cost of the device calls that frame made (so the figure is seen to be the drawer's, not the recording
// device's); and a frame of the open console full of lines: on the GL device (the driver's work at each draw
// included, its fill at presentation aside), and on the recording device (the game's own work alone).
#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "bench/qxRunFolder.h"
#include "core/ResourceFactory.h"
#include "core/qxEngine.h"
#include "core/qxGUIConsole.h"
#include "core/qxIndexBuffer.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxVertexBuffer.h"
#include "platform/qxGLContext.h"
#include "render/qxGLVideo.h"
#include "render/qxMaterialShader.h"
#include "render/qxVideoSpriteBatch.h"
#include "tools/SampleBuilder.h"
#include "ui/qxGDIFont.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

constexpr qxColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr qxColor kBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr int32_t kHudRows = 50;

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

const qxString& HudLine()
{
    static const qxString line(u"^3Lap ^72/3   ^1Position ^74   Time 01:23.45");
    return line;
}

int32_t CountDraws(const qxNullVideoDevice& device)
{
    int32_t draws = 0;
    for (const std::string& call : device.Calls())
        draws += call.rfind("DrawIndexed", 0) == 0 ? 1 : 0;
    return draws;
}

// 50 lines of 33 glyphs with their shadows, through the drawer onto the recording device.
void HudTextFrame(benchmark::State& state)
{
    qxNullVideoDevice device(1024, 768);
    qxVideoSpriteBatch batch(&device);
    std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, true, 0.25f, 2.0f, kWhite, kBlack, &device));
    int64_t glyphs = 0;
    int32_t draws = 0;
    for (auto _ : state)
    {
        device.ClearCalls();
        for (int32_t row = 0; row < kHudRows; ++row)
        {
            batch.DrawText(HudLine(), font.get(), {10.0f, 12.0f * static_cast<float>(row)}, kWhite, nullptr, true);
            glyphs += 33;
        }
        draws = CountDraws(device);
    }
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
    state.counters["draws/frame"] = draws;
}
BENCHMARK(HudTextFrame)->Unit(benchmark::kMicrosecond);

// The recording device's part of the HUD text frame: exactly the device calls that frame makes (each draw's
// locks, bindings and draw), with no text laid out. HudTextFrame less this is the drawer's own time.
void HudTextFrameDeviceCalls(benchmark::State& state)
{
    qxNullVideoDevice device(1024, 768);
    qxVideoSpriteBatch batch(&device);
    std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, true, 0.25f, 2.0f, kWhite, kBlack, &device));
    device.ClearCalls();
    for (int32_t row = 0; row < kHudRows; ++row)
        batch.DrawText(HudLine(), font.get(), {10.0f, 12.0f * static_cast<float>(row)}, kWhite, nullptr, true);
    const int32_t draws = CountDraws(device);
    const int32_t quadsPerDraw = draws > 0 ? kHudRows * 33 * 2 / draws : 0;
    qxDynamicBuffer* const vertices = batch.GetVertexStream();
    qxDynamicBuffer* const indices = batch.GetIndexStream();
    for (auto _ : state)
    {
        device.ClearCalls();
        for (int32_t draw = 0; draw < draws; ++draw)
        {
            benchmark::DoNotOptimize(vertices->Lock(quadsPerDraw * 4));
            benchmark::DoNotOptimize(indices->Lock(quadsPerDraw * 6));
            indices->indices->Unlock();
            indices->indices->SetBaseIndex(indices->writePosition);
            indices->writePosition += quadsPerDraw * 6;
            vertices->vertices->Unlock();
            vertices->vertices->SetBaseVertex(vertices->writePosition);
            vertices->writePosition += quadsPerDraw * 4;
            device.SetStreamSource(0, vertices->vertices.get());
            device.SetIndices(indices->indices.get());
            device.SetVertexDeclaration(batch.GetDeclaration());
            device.SetShader(nullptr, 0, 0);
            device.DrawIndexed({0, quadsPerDraw * 6}, {0, quadsPerDraw * 4}, qxTriangleList);
        }
    }
    state.counters["draws/frame"] = draws;
}
BENCHMARK(HudTextFrameDeviceCalls)->Unit(benchmark::kMicrosecond);

// A temporary game folder holding the sample materials (the sprite shaders), current and mounted while it
// lives.
class MaterialFolder
{
  public:
    MaterialFolder() : m_folder("morvane-bench")
    {
        if (!m_folder.IsMade())
            return;
        m_ready = WriteSampleShaders();
        RemoveAllFileSources();
        MountGameFolder();
    }
    MaterialFolder(const MaterialFolder&) = delete;
    MaterialFolder& operator=(const MaterialFolder&) = delete;

    bool IsReady() const { return m_ready; }

  private:
    qxRunFolder m_folder;
    bool m_ready = false;
};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The open console over a 1024 x 768 screen, all 128 of its lines full, drawn by the engine's console through
// the engine's drawer on the device given (the engine takes it). The measured time is the console's drawing
// call alone; presentation, where llvmpipe fills, is outside it.
void MeasureConsoleFrames(benchmark::State& state, qxVideoDevice* device)
{
    qxEngine engine;
    engine.SetConsoleFileName(u"");
    engine.Startup(0);
    engine.Init(std::unique_ptr<qxVideoDevice>(device), nullptr, nullptr, u"English");
    engine.SetSpriteBatchFactory(&qxVideoSpriteBatch::Create);
    engine.SetHUDFont(std::unique_ptr<qxFont>(CreateFont(31, u"Arial", 12, true, 0.25f, 2.0f, kWhite, kBlack, device)));
    engine.Start();
    qxGUIConsole* const console = engine.GetConsole();
    console->Activate();
    for (int32_t line = 0; line < qxGUIConsole::kMaxLines; ++line)
    {
        // What a busy log shows: short lines, and now and then one long enough to wrap.
        qxString text = FormatString("qxEngine: Using Main menu for %d.%02d seconds", line, line * 7 % 100);
        if (line % 9 == 0)
            text += u" ^3and a longer report that runs on past the width of the screen, so that the console has to "
                    u"wrap it onto a second row and lays out every character of it again";
        console->WriteDirect(text);
    }
    console->Update(2.0f);

    double cpu = 0.0;
    int64_t frames = 0;
    int32_t draws = 0;
    for (auto _ : state)
    {
        device->BeginScene();
        device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadSeconds();
        console->Render();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ThreadSeconds() - cpuStart;
        state.SetIterationTime(seconds);
        draws = device->GetStats().drawCalls;
        device->EndScene();
        device->Present();
        ++frames;
    }
    state.counters["console_cpu_ms"] = frames > 0 ? cpu / static_cast<double>(frames) * 1e3 : 0.0;
    state.counters["draws/frame"] = draws;
    engine.Shutdown();
}

// On the GL device with the sample sprite materials (llvmpipe on the calling thread): the console's time
// with the driver's work at each draw (vertex processing, binning) included.
void ConsoleFrame(benchmark::State& state)
{
    setenv("LP_NUM_THREADS", "0", 0);
    MaterialFolder folder;
    qxGLContext* const context = qxGLContext::CreateHeadless(1024, 768);
    if (!folder.IsReady() || context == nullptr)
    {
        delete context;
        state.SkipWithError("no sample materials or no headless GL context");
        return;
    }
    // The engine's start-up names the shader folder and hands its factories to the device.
    auto* const device = new qxGLVideo(context);
    device->SetShaderLoader(qxMaterialShader::Load);
    std::vector<qxTexture*> none;
    device->Init(nullptr, {1024, 768}, none);
    MeasureConsoleFrames(state, device);
}
BENCHMARK(ConsoleFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// On the recording device, whose few calls a frame cost next to nothing: the game's own work for the
// console (its lines, their wrapping, the glyphs laid out and batched).
void ConsoleFrameOwnWork(benchmark::State& state)
{
    MeasureConsoleFrames(state, new qxNullVideoDevice(1024, 768));
}
BENCHMARK(ConsoleFrameOwnWork)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

// Video device benchmark: one frame of 2,000 small batched draws, each with the state changes a scene of
// many small objects makes (texture, blending, per-object constants, repeated render states), on the GL
// device over a headless context. Reports the time per draw call and the share of state calls the
// device's caches kept from GL.
#include "qxGLContext.h"
#include "qxGLVideo.h"
#include "qxIndexBuffer.h"
#include "qxProgramShader.h"
#include "qxShader.h"
#include "qxTexture.h"
#include "qxVertexBuffer.h"
#include "qxVertexDeclaration.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{

constexpr int32_t kDraws = 2000;

const char* const kVertexSource = R"(
layout(location = 0) in vec3 position;
layout(location = 8) in vec2 uv;
uniform vec4 vs_c[8];
out vec2 texcoord;
void main()
{
    texcoord = uv;
    gl_Position = qx_FixClip(vec4(position.xy * vs_c[0].xy + vs_c[0].zw, position.z, 1.0));
}
)";

const char* const kFragmentSource = R"(
in vec2 texcoord;
uniform sampler2D s0;
uniform vec4 ps_c[4];
out vec4 result;
void main()
{
    result = texture(s0, texcoord) * ps_c[0];
}
)";

struct Vertex
{
    float x, y, z, u, v;
};

void BM_FrameOfSmallDraws(benchmark::State& state)
{
    qxGLContext* const context = qxGLContext::CreateHeadless(640, 480);
    if (context == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    qxGLVideo device(context);
    std::vector<qxTexture*> none;
    device.Init(nullptr, {640, 480}, none);
    const uint32_t program = device.CreateProgram(kVertexSource, kFragmentSource);
    qxProgramShader shader(&device, program);

    std::unique_ptr<qxVertexDeclaration> declaration(
        device.CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}}));
    std::unique_ptr<qxVertexBuffer> vertices(device.CreateVertexBuffer(sizeof(Vertex), 4 * kDraws, false, true));
    std::unique_ptr<qxIndexBuffer> indices(device.CreateIndexBuffer(6 * kDraws, 4 * kDraws, false, true));
    auto* const quad = static_cast<Vertex*>(vertices->Lock({0, 4 * kDraws}, 0));
    indices->Lock({0, 6 * kDraws}, 0);
    for (int32_t i = 0; i < kDraws; ++i)
    {
        const std::array<Vertex, 4> corners{
            {{0, 0, 0.5f, 0, 0}, {0, 1, 0.5f, 0, 1}, {1, 1, 0.5f, 1, 1}, {1, 0, 0.5f, 1, 0}}};
        std::copy(corners.begin(), corners.end(), quad + 4 * i);
        const std::array<uint32_t, 6> order{0, 1, 2, 0, 2, 3};
        for (int32_t k = 0; k < 6; ++k)
            *indices->GetElement(6 * i + k) = static_cast<uint32_t>(4 * i) + order[static_cast<size_t>(k)];
    }
    vertices->Unlock();
    indices->Unlock();

    std::array<std::unique_ptr<qxTexture>, 4> textures;
    for (size_t t = 0; t < textures.size(); ++t)
        textures[t].reset(device.GetTexture(qxString(u"bench") + qxString(std::to_string(t).c_str())));

    const int64_t requestsBefore = device.GetStateRequests();
    const int64_t changesBefore = device.GetStateChanges();
    int64_t frames = 0;
    for (auto _ : state)
    {
        device.BeginScene();
        device.Clear(qxClearTarget | qxClearDepth, {0.1f, 0.1f, 0.1f, 1.0f}, 1.0f, 0);
        device.SetStreamSource(0, vertices.get());
        device.SetIndices(indices.get());
        device.SetVertexDeclaration(declaration.get());
        device.SetShader(&shader, 0, 0);
        for (int32_t i = 0; i < kDraws; ++i)
        {
            // What a material applies per object: most of it repeats the previous object's states.
            device.SetRenderState(qxRsZEnable, 1);
            device.SetRenderState(qxRsZWriteEnable, 1);
            device.SetRenderState(qxRsCullMode, 3);
            device.SetRenderState(qxRsAlphaBlendEnable, (i / 50) % 2);
            device.SetRenderState(qxRsSrcBlend, 5);
            device.SetRenderState(qxRsDestBlend, 6);
            device.SetTextureStage(0, textures[static_cast<size_t>(i / 100) % textures.size()].get());
            const float x = static_cast<float>(i % 50) / 25.0f - 1.0f;
            const float y = static_cast<float>(i / 50) / 20.0f - 1.0f;
            const std::array<float, 4> place{0.03f, 0.04f, x, y};
            device.SetVertexConstants(0, 1, nullptr, place.data(), sizeof(place));
            const std::array<float, 4> tint{1.0f, 1.0f, static_cast<float>(i / 500) * 0.25f, 1.0f};
            device.SetPixelConstants(0, 1, nullptr, tint.data(), sizeof(tint));
            device.DrawIndexed({6 * i, 6}, {4 * i, 4}, qxTriangleList);
        }
        device.EndScene();
        device.Present();
        ++frames;
    }
    const double requests = static_cast<double>(device.GetStateRequests() - requestsBefore);
    const double changes = static_cast<double>(device.GetStateChanges() - changesBefore);
    state.counters["draw_time"] = benchmark::Counter(static_cast<double>(frames * kDraws),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["state_calls_removed"] = requests > 0 ? 1.0 - changes / requests : 0.0;
    state.counters["constants_skipped"] = device.GetStats().constantsSkipped;
    state.counters["constants_uploaded"] = device.GetStats().constantsUploaded;
    state.counters["draw_calls"] = device.GetStats().drawCalls;
}

} // namespace

BENCHMARK(BM_FrameOfSmallDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

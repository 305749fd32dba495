// Particles: 10,000 live particles moved by their group, gathered into camera-facing quads and drawn through
// the recording device, against a bare loop over a plain array that does the same arithmetic and writes the
// same vertex bytes. The figure is particles per millisecond (items per second / 1000); the goal is a ratio
// against the bare loop of the same run.
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "effects/qxParticle.h"
#include "effects/qxParticleRenderer.h"
#include "render/qxCamera.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace
{

// Two benchmarks start from the same grid of particles, velocities, angles and camera turn, so
// their rates can be compared. One steps a particle group and sends it a render message; the other
// does the moving and corner arithmetic inline on local arrays. Setup stays outside the timed
// loops, and particle state carries over from one iteration to the next, so the particles keep
// falling for as long as a benchmark runs.
constexpr int32_t kParticles = 10000;
constexpr float kStep = 1.0f / 75.0f;

qxCamera TurnedCamera()
{
    qxCamera camera;
    camera.orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, 0.3f);
    camera.Update();
    return camera;
}

void BM_ParticleGroupUpdateAndDraw(benchmark::State& state)
{
    // Declared before the renderer and the group, which keep using it, so it is destroyed after
    // both.
    qxNullVideoDevice device;
    device.SetCaps(qxCapsHardwareVertexShaders);
    qxParticleRenderer renderer(device);
    qxParticleGroupImpl group(nullptr, qxParticleAdditive, &renderer);
    group.acceleration = {0.0f, -24.0f, 0.0f};
    for (int32_t i = 0; i < kParticles; ++i)
    {
        qxParticle& p = *group.NewParticle(qxParticleGroup::kAlwaysNew);
        // A grid of 100 by 100 on y = 0; the integer division picks the row, so particle 250
        // starts at x = 50, z = 2.
        p.position = {static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)};
        p.velocity = {1.0f, 20.0f, 0.5f};
        p.angle = static_cast<float>(i % 7) * 0.1f;
        p.AddSprite(-5.0f, -5.0f, 10.0f, 10.0f);
    }
    qxCamera camera = TurnedCamera();
    qxRenderPayload render;
    render.camera = &camera;
    render.pass = qxParticleGroupImpl::kRenderPass;
    // The mask holds just the bit of the pass being drawn.
    render.passMask = 1 << render.pass;
    for (auto _ : state)
    {
        group.Update(kStep);
        group.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
        // Drops what this iteration recorded, so calls don't pile up over the run.
        device.ClearCalls();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleGroupUpdateAndDraw)->Unit(benchmark::kMicrosecond);

// The same work on a plain array: move, then four rotated corners per particle into a vertex array.
void BM_BareParticleLoop(benchmark::State& state)
{
    struct Plain
    {
        float position[3];
        float velocity[3];
        float colour[4];
        float angle;
    };
    std::vector<Plain> particles(kParticles);
    for (int32_t i = 0; i < kParticles; ++i)
        particles[static_cast<size_t>(i)] = {{static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)},
                                             {1.0f, 20.0f, 0.5f},
                                             {1.0f, 1.0f, 1.0f, 1.0f},
                                             static_cast<float>(i % 7) * 0.1f};
    // Four corners of nine floats each: 360,000 floats, overwritten from the start in every
    // iteration.
    std::vector<float> vertices(static_cast<size_t>(kParticles) * 4 * 9);
    qxCamera camera = TurnedCamera();
    qxQuaternion view = camera.orientation;
    view.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
    const qxMatrix m = view.Conjugate().ToMatrix();
    for (auto _ : state)
    {
        float* out = vertices.data();
        for (Plain& p : particles)
        {
            // Velocity changes before position: the first step takes 20 to 19.68, so y rises by
            // 19.68 / 75, about 0.262.
            p.velocity[1] -= 24.0f * kStep;
            for (int k = 0; k < 3; ++k)
                p.position[k] += p.velocity[k] * kStep;
            const float c = std::cos(p.angle);
            const float s = std::sin(p.angle);
            const float corners[4][4] = {{-10, -10, 0, 1}, {-10, 10, 0, 0}, {10, -10, 1, 1}, {10, 10, 1, 0}};
            for (const auto& corner : corners)
            {
                // Turns the corner by the particle's angle within the quad's plane; at 0.1 radians
                // (10, 10) becomes about (10.95, 8.95).
                const float x = corner[0] * c + corner[1] * s;
                const float y = -corner[0] * s + corner[1] * c;
                // Rows 0 and 1 of the matrix are the quad's two axes in the world; its corners
                // have no depth, so row 2 isn't needed.
                out[0] = p.position[0] + x * m.m[0][0] + y * m.m[1][0];
                out[1] = p.position[1] + x * m.m[0][1] + y * m.m[1][1];
                out[2] = p.position[2] + x * m.m[0][2] + y * m.m[1][2];
                std::memcpy(out + 3, p.colour, 16);
                out[7] = corner[2];
                out[8] = corner[3];
                out += 9;
            }
        }
        // Nothing reads the vertices, so without these two calls the compiler could drop the
        // writes being timed.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_BareParticleLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

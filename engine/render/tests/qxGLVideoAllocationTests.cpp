// The GL device allocates nothing while it draws: once a scene's programs, textures, layouts and values have
// been seen, a frame of draws that change states, textures, sampler settings and constants of every kind
// makes no C++ allocation on the drawing thread. The program counts them by replacing the global operator new.
#include "core/qxIndexBuffer.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "platform/qxGLContext.h"
#include "render/qxGLVideo.h"
#include "render/tests/qxPlacedQuadProgram.h"
#include "render/tests/qxProgramShader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// The replacements below pair malloc with free themselves; GCC cannot see that through the inlined operators.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace
{

// Allocations on this thread while counting is on; llvmpipe's own threads do not count.
thread_local bool t_counting = false;
thread_local int64_t t_allocations = 0;

void* Allocate(std::size_t size)
{
    if (t_counting)
        ++t_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* const memory = Allocate(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace
{

constexpr int32_t kSize = 32;
constexpr int32_t kObjects = 64;

struct Vertex
{
    float x, y, z, u, v;
};

TEST(qxGLVideoAllocation, DrawsAllocateNothingOnceTheSceneIsKnown)
{
    std::unique_ptr<qxGLVideo> device;
    {
        qxGLContext* const context = qxGLContext::CreateHeadless(kSize, kSize);
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        device = std::make_unique<qxGLVideo>(context);
    }
    std::vector<qxTexture*> none;
    ASSERT_TRUE(device->Init(nullptr, {kSize, kSize}, none));
    const std::array<uint32_t, 2> programs{device->CreateProgram(kPlacedQuadVertexSource, kPlacedQuadFragmentSource),
                                           device->CreateProgram(kPlacedQuadVertexSource, kPlacedQuadFragmentSource)};
    ASSERT_NE(programs[0], 0u);
    ASSERT_NE(programs[1], 0u);
    const std::array<std::unique_ptr<qxProgramShader>, 2> shaders{
        std::make_unique<qxProgramShader>(device.get(), programs[0]),
        std::make_unique<qxProgramShader>(device.get(), programs[1])};
    const std::unique_ptr<qxVertexDeclaration> declaration(
        device->CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}}));
    const std::unique_ptr<qxVertexBuffer> vertices(device->CreateVertexBuffer(sizeof(Vertex), 4, false, true));
    const std::unique_ptr<qxIndexBuffer> indices(device->CreateIndexBuffer(6, 4, false, true));
    const std::array<Vertex, 4> quad{{{0, 0, 0.5f, 0, 0}, {0, 1, 0.5f, 0, 1}, {1, 1, 0.5f, 1, 1}, {1, 0, 0.5f, 1, 0}}};
    auto* const corners = static_cast<Vertex*>(vertices->Lock({0, 4}, 0));
    ASSERT_NE(corners, nullptr);
    std::copy(quad.begin(), quad.end(), corners);
    vertices->Unlock();
    ASSERT_NE(indices->Lock({0, 6}, 0), nullptr);
    const std::array<uint32_t, 6> order{0, 1, 2, 0, 2, 3};
    for (size_t i = 0; i < order.size(); ++i)
        *indices->GetElement(static_cast<int32_t>(i)) = order[i];
    indices->Unlock();
    const std::array<std::unique_ptr<qxTexture>, 2> textures{std::unique_ptr<qxTexture>(device->GetTexture(u"a.qxt")),
                                                             std::unique_ptr<qxTexture>(device->GetTexture(u"b.qxt"))};

    // Every object changes something: blending, depth test, texture, sampler filter, program, and its float
    // and integer constants.
    const auto frame = [&](int64_t* allocations) {
        device->BeginScene();
        device->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        device->SetStreamSource(0, vertices.get());
        device->SetIndices(indices.get());
        device->SetVertexDeclaration(declaration.get());
        t_allocations = 0;
        t_counting = allocations != nullptr;
        for (int32_t i = 0; i < kObjects; ++i)
        {
            const size_t odd = static_cast<size_t>(i % 2);
            device->SetShader(shaders[static_cast<size_t>(i / 8 % 2)].get(), 0, 0);
            device->SetRenderState(qxRsAlphaBlendEnable, static_cast<uint32_t>(odd));
            device->SetRenderState(qxRsZFunc, i % 3 == 0 ? 4u : 8u);
            device->SetTextureStage(0, textures[static_cast<size_t>(i / 4 % 2)].get());
            device->SetSamplerState(0, 5, i % 5 == 0 ? 1u : 2u);
            const std::array<float, 4> place{0.1f, 0.1f, static_cast<float>(i % 8) / 4.0f - 1.0f,
                                             static_cast<float>(i / 8) / 4.0f - 1.0f};
            device->SetVertexConstants(0, 1, nullptr, place.data(), sizeof(place));
            const std::array<float, 4> tint{1.0f, static_cast<float>(i) / kObjects, 1.0f, 1.0f};
            device->SetPixelConstants(0, 1, nullptr, tint.data(), sizeof(tint));
            const std::array<int32_t, 4> bright{i % 3, 0, 0, 0};
            device->SetIntegerConstants("qx_k_Bright", 0, 1, bright.data());
            if (odd != 0)
                device->DrawIndexed({0, 6}, {0, 4}, qxTriangleList);
            else
                device->Draw({0, 3}, qxTriangleList);
        }
        t_counting = false;
        if (allocations != nullptr)
            *allocations = t_allocations;
        device->EndScene();
        device->Present();
    };
    // The first frames meet every program, texture and value; the driver compiles its variants.
    for (int32_t warmUp = 0; warmUp < 3; ++warmUp)
        frame(nullptr);
    int64_t allocations = -1;
    frame(&allocations);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(device->GetStats().drawCalls, kObjects);
}

} // namespace

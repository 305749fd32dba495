// Video device benchmark: one frame of 2,000 small batched draws, each with the state changes a scene of
// many small objects makes (texture, blending, per-object float and bool constants, repeated render states),
// on the GL device over a headless context. Each iteration also draws the same frame with bare GL calls on a
// context of its own (the GL work the frame needs and nothing more), the baseline of the same run. Reports
// the frame times and the device frame's excess over the bare one as a share of it (which also holds
// whatever the driver does differently for the device's calls), the fastest frames' figures (the least
// disturbed on a loaded machine), the time per draw call, the C++ allocations per draw in each frame (the
// driver's own, LLVM's, show in both), the share of state calls the caches kept from GL, and what the
// presentation of the off-screen back buffer costs beside the frame it shows. A second
// benchmark times the device's own work for the same objects, with the driver's entry points silenced.
#include "core/qxIndexBuffer.h"
#include "core/qxTexture.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "platform/qxGLContext.h"
#include "render/qxGLVideo.h"
#include "render/qxShader.h"
#include "render/tests/qxPlacedQuadProgram.h"
#include "render/tests/qxProgramShader.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// The replacements below pair malloc with free themselves; GCC cannot see that through the inlined operators.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace
{

// Every C++ allocation of the process, so the frame can tell what the device allocates while it draws.
std::atomic<int64_t> g_allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* const memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{

constexpr int32_t kDraws = 2000;
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// The bare frame's vertex program: the device's, with its half-pixel and depth fix written out in place.
const char* const kBareVertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 8) in vec2 uv;
uniform vec4 vs_c[8];
uniform vec4 qx_ClipFix;
out vec2 texcoord;
void main()
{
    texcoord = uv;
    vec4 p = vec4(position.xy * vs_c[0].xy + vs_c[0].zw, position.z, 1.0);
    gl_Position = vec4(p.x + qx_ClipFix.x * p.w, -(p.y + qx_ClipFix.y * p.w), p.z * 2.0 - p.w, p.w);
}
)";

struct Vertex
{
    float x, y, z, u, v;
};

// The frame's geometry: quad i is vertices 4i..4i+3 and indices 6i..6i+5.
std::vector<Vertex> QuadVertices()
{
    std::vector<Vertex> vertices;
    for (int32_t i = 0; i < kDraws; ++i)
        vertices.insert(vertices.end(),
                        {{0, 0, 0.5f, 0, 0}, {0, 1, 0.5f, 0, 1}, {1, 1, 0.5f, 1, 1}, {1, 0, 0.5f, 1, 0}});
    return vertices;
}

std::vector<uint16_t> QuadIndices()
{
    std::vector<uint16_t> indices;
    for (int32_t i = 0; i < kDraws; ++i)
        for (const int32_t k : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(4 * i + k));
    return indices;
}

// Per-object values: where quad i goes, its tint, and its bool (which changes every 10 objects).
std::array<float, 4> Place(int32_t i)
{
    return {0.03f, 0.04f, static_cast<float>(i % 50) / 25.0f - 1.0f, static_cast<float>(i / 50) / 20.0f - 1.0f};
}

std::array<float, 4> Tint(int32_t i)
{
    return {1.0f, 1.0f, static_cast<float>(i / 500) * 0.25f, 1.0f};
}

std::array<int32_t, 4> Bright(int32_t i)
{
    return {(i / 10) % 2, 0, 0, 0};
}

// The same frame in bare GL on a context of its own: a back buffer like the device's, one program, the
// changes the frame makes and nothing else.
class BareFrame
{
  public:
    bool Create()
    {
        m_context.reset(qxGLContext::CreateHeadless(kWidth, kHeight));
        if (!m_context)
            return false;
        m_program = Link();
        glUseProgram(m_program);
        glUniform1i(glGetUniformLocation(m_program, "s0"), 0);
        m_place = glGetUniformLocation(m_program, "vs_c");
        m_tint = glGetUniformLocation(m_program, "ps_c");
        m_bright = glGetUniformLocation(m_program, "qx_k_Bright");
        m_clipFix = glGetUniformLocation(m_program, "qx_ClipFix");

        glGenTextures(1, &m_colour);
        glBindTexture(GL_TEXTURE_2D, m_colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);

        glGenVertexArrays(1, &m_vertexArray);
        glBindVertexArray(m_vertexArray);
        const std::vector<Vertex> vertices = QuadVertices();
        const std::vector<uint16_t> indices = QuadIndices();
        glGenBuffers(1, &m_vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &m_indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(12));

        // The device's stand-in for a missing texture: a 64 x 64 checkerboard of one level, sampled linearly.
        std::vector<uint8_t> checker(64 * 64 * 3);
        for (size_t i = 0; i < checker.size(); ++i)
            checker[i] = ((i / 3 % 64) + (i / 3 / 64)) % 2 != 0 ? 255 : 0;
        glGenTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
        for (const GLuint texture : m_textures)
        {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 64, 64, 0, GL_BGR, GL_UNSIGNED_BYTE, checker.data());
        }
        glGenSamplers(1, &m_sampler);
        glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        return m_program != 0 && glGetError() == GL_NO_ERROR;
    }

    void MakeCurrent() { m_context->MakeCurrent(); }

    void Draw()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_BLEND);
        glUseProgram(m_program);
        glUniform4f(m_clipFix, 1.0f / kWidth, -1.0f / kHeight, 0.0f, 0.0f);
        glBindVertexArray(m_vertexArray);
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, m_sampler);
        for (int32_t i = 0; i < kDraws; ++i)
        {
            if (i % 50 == 0)
            {
                if ((i / 50) % 2 != 0)
                    glEnable(GL_BLEND);
                else
                    glDisable(GL_BLEND);
            }
            if (i % 100 == 0)
                glBindTexture(GL_TEXTURE_2D, m_textures[static_cast<size_t>(i / 100) % m_textures.size()]);
            glUniform4fv(m_place, 1, Place(i).data());
            if (i % 500 == 0)
                glUniform4fv(m_tint, 1, Tint(i).data());
            if (i % 10 == 0)
                glUniform4iv(m_bright, 1, Bright(i).data());
            glDrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
                                     reinterpret_cast<const void*>(static_cast<size_t>(6 * i) * 2), 0);
        }
        glFinish();
    }

  private:
    static GLuint Compile(GLenum stage, const char* prelude, const char* source)
    {
        const GLuint shader = glCreateShader(stage);
        const char* const parts[] = {prelude, source};
        glShaderSource(shader, 2, parts, nullptr);
        glCompileShader(shader);
        return shader;
    }

    static GLuint Link()
    {
        const GLuint program = glCreateProgram();
        const GLuint vertex = Compile(GL_VERTEX_SHADER, "", kBareVertexSource);
        const GLuint fragment = Compile(GL_FRAGMENT_SHADER, "#version 330 core\n", kPlacedQuadFragmentSource);
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        return ok == GL_TRUE ? program : 0;
    }

    std::unique_ptr<qxGLContext> m_context;
    GLuint m_program = 0;
    GLint m_place = -1;
    GLint m_tint = -1;
    GLint m_bright = -1;
    GLint m_clipFix = -1;
    GLuint m_colour = 0;
    GLuint m_depth = 0;
    GLuint m_framebuffer = 0;
    GLuint m_vertexArray = 0;
    GLuint m_vertices = 0;
    GLuint m_indices = 0;
    std::array<GLuint, 4> m_textures{};
    GLuint m_sampler = 0;
};

// While it lives, the GL entry points the frame calls per object do nothing, so a frame drawn meanwhile costs
// the device's own work alone (its calls into GL included, the driver's work behind them not). Every entry
// point must have been called once before: libepoxy resolves it on the first call through its pointer.
class SilentDriver
{
  public:
    SilentDriver()
        : m_uniform(std::exchange(epoxy_glUniform4fv, [](GLint, GLsizei, const GLfloat*) {})),
          m_integers(std::exchange(epoxy_glUniform4iv, [](GLint, GLsizei, const GLint*) {})),
          m_draw(std::exchange(epoxy_glDrawElementsBaseVertex, [](GLenum, GLsizei, GLenum, const void*, GLint) {})),
          m_enable(std::exchange(epoxy_glEnable, [](GLenum) {})),
          m_disable(std::exchange(epoxy_glDisable, [](GLenum) {})),
          m_unit(std::exchange(epoxy_glActiveTexture, [](GLenum) {})),
          m_texture(std::exchange(epoxy_glBindTexture, [](GLenum, GLuint) {}))
    {
    }
    ~SilentDriver()
    {
        epoxy_glUniform4fv = m_uniform;
        epoxy_glUniform4iv = m_integers;
        epoxy_glDrawElementsBaseVertex = m_draw;
        epoxy_glEnable = m_enable;
        epoxy_glDisable = m_disable;
        epoxy_glActiveTexture = m_unit;
        epoxy_glBindTexture = m_texture;
    }
    SilentDriver(const SilentDriver&) = delete;
    SilentDriver& operator=(const SilentDriver&) = delete;

  private:
    decltype(epoxy_glUniform4fv) m_uniform;
    decltype(epoxy_glUniform4iv) m_integers;
    decltype(epoxy_glDrawElementsBaseVertex) m_draw;
    decltype(epoxy_glEnable) m_enable;
    decltype(epoxy_glDisable) m_disable;
    decltype(epoxy_glActiveTexture) m_unit;
    decltype(epoxy_glBindTexture) m_texture;
};

// glibc raises its mmap threshold as large blocks are freed, and llvmpipe's large allocations around each
// presentation then move between the heap and fresh mappings: the page faults come in phases of frames several
// times slower, in whichever frame follows, which say nothing about the device. Fixed thresholds keep the
// frames comparable.
void FixAllocatorThresholds()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The frame's objects on the GL device: their program, buffers and textures, and the calls a material makes
// for each of them.
class DeviceFrame
{
  public:
    // Takes the context.
    explicit DeviceFrame(qxGLContext* context) : m_context(context), m_device(context)
    {
        std::vector<qxTexture*> none;
        m_device.Init(nullptr, {kWidth, kHeight}, none);
        m_shader = std::make_unique<qxProgramShader>(
            &m_device, m_device.CreateProgram(kPlacedQuadVertexSource, kPlacedQuadFragmentSource));
        m_declaration.reset(m_device.CreateVertexDeclaration({{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}}));
        m_vertices.reset(m_device.CreateVertexBuffer(sizeof(Vertex), 4 * kDraws, false, true));
        m_indices.reset(m_device.CreateIndexBuffer(6 * kDraws, 4 * kDraws, false, true));
        const std::vector<Vertex> quads = QuadVertices();
        const std::vector<uint16_t> order = QuadIndices();
        std::copy(quads.begin(), quads.end(), static_cast<Vertex*>(m_vertices->Lock({0, 4 * kDraws}, 0)));
        m_indices->Lock({0, 6 * kDraws}, 0);
        for (int32_t i = 0; i < 6 * kDraws; ++i)
            *m_indices->GetElement(i) = order[static_cast<size_t>(i)];
        m_vertices->Unlock();
        m_indices->Unlock();
        for (size_t t = 0; t < m_textures.size(); ++t)
            m_textures[t].reset(m_device.GetTexture(qxString(u"bench") + qxString(std::to_string(t).c_str())));
    }

    qxGLVideo& Device() { return m_device; }
    void MakeCurrent() { m_context->MakeCurrent(); }

    void Begin()
    {
        m_device.BeginScene();
        m_device.Clear(qxClearTarget | qxClearDepth, {0.1f, 0.1f, 0.1f, 1.0f}, 1.0f, 0);
        m_device.SetStreamSource(0, m_vertices.get());
        m_device.SetIndices(m_indices.get());
        m_device.SetVertexDeclaration(m_declaration.get());
        m_device.SetShader(m_shader.get(), 0, 0);
    }

    // What a material applies per object: most of it repeats the previous object's states.
    void DrawObjects()
    {
        for (int32_t i = 0; i < kDraws; ++i)
        {
            m_device.SetRenderState(qxRsZEnable, 1);
            m_device.SetRenderState(qxRsZWriteEnable, 1);
            m_device.SetRenderState(qxRsCullMode, 3);
            m_device.SetRenderState(qxRsAlphaBlendEnable, (i / 50) % 2);
            m_device.SetRenderState(qxRsSrcBlend, 5);
            m_device.SetRenderState(qxRsDestBlend, 6);
            m_device.SetTextureStage(0, m_textures[static_cast<size_t>(i / 100) % m_textures.size()].get());
            const std::array<float, 4> place = Place(i);
            m_device.SetVertexConstants(0, 1, nullptr, place.data(), sizeof(place));
            const std::array<float, 4> tint = Tint(i);
            m_device.SetPixelConstants(0, 1, nullptr, tint.data(), sizeof(tint));
            m_device.SetIntegerConstants("qx_k_Bright", 0, 1, Bright(i).data());
            m_device.DrawIndexed({6 * i, 6}, {4 * i, 4}, qxTriangleList);
        }
    }

  private:
    qxGLContext* m_context;
    qxGLVideo m_device;
    std::unique_ptr<qxProgramShader> m_shader;
    std::unique_ptr<qxVertexDeclaration> m_declaration;
    std::unique_ptr<qxVertexBuffer> m_vertices;
    std::unique_ptr<qxIndexBuffer> m_indices;
    std::array<std::unique_ptr<qxTexture>, 4> m_textures;
};

void BM_FrameOfSmallDraws(benchmark::State& state)
{
    setenv("LP_NUM_THREADS", "0", 0);
    FixAllocatorThresholds();
    BareFrame bare;
    qxGLContext* const context = qxGLContext::CreateHeadless(kWidth, kHeight);
    if (!bare.Create() || context == nullptr)
    {
        delete context;
        state.SkipWithError("no headless GL context");
        return;
    }
    DeviceFrame frame(context);
    qxGLVideo& device = frame.Device();

    // llvmpipe compiles its shader variants during the first frames of a context: they are not what a frame costs.
    for (int32_t warmUp = 0; warmUp < 20; ++warmUp)
    {
        bare.MakeCurrent();
        bare.Draw();
        frame.MakeCurrent();
        frame.Begin();
        frame.DrawObjects();
        device.EndScene();
        device.Present();
    }
    const int64_t requestsBefore = device.GetStateRequests();
    const int64_t changesBefore = device.GetStateChanges();
    int64_t frames = 0;
    int64_t allocations = 0;
    int64_t bareAllocations = 0;
    double deviceSeconds = 0.0;
    double bareSeconds = 0.0;
    double presentSeconds = 0.0;
    // The fastest frame of each kind: on a loaded machine the least disturbed measure of what a frame costs.
    double deviceFastest = 1e9;
    double bareFastest = 1e9;
    for (auto _ : state)
    {
        // Switching contexts is neither frame's work.
        bare.MakeCurrent();
        auto start = std::chrono::steady_clock::now();
        const int64_t bareAllocationsBefore = g_allocations.load(std::memory_order_relaxed);
        bare.Draw();
        bareAllocations += g_allocations.load(std::memory_order_relaxed) - bareAllocationsBefore;
        const double bareFrame = Seconds(start);
        bareSeconds += bareFrame;
        bareFastest = std::min(bareFastest, bareFrame);

        frame.MakeCurrent();
        start = std::chrono::steady_clock::now();
        frame.Begin();
        const int64_t allocationsBefore = g_allocations.load(std::memory_order_relaxed);
        frame.DrawObjects();
        allocations += g_allocations.load(std::memory_order_relaxed) - allocationsBefore;
        device.EndScene();
        glFinish();
        const double deviceFrame = Seconds(start);
        deviceSeconds += deviceFrame;
        deviceFastest = std::min(deviceFastest, deviceFrame);
        state.SetIterationTime(deviceFrame);
        // Presentation is outside both frames (the bare one has none), timed on its own: the copy of the
        // off-screen back buffer kept for read-back and the pass that draws it into the window.
        start = std::chrono::steady_clock::now();
        device.Present();
        glFinish();
        presentSeconds += Seconds(start);
        ++frames;
    }
    const double requests = static_cast<double>(device.GetStateRequests() - requestsBefore);
    const double changes = static_cast<double>(device.GetStateChanges() - changesBefore);
    const double perFrame = frames > 0 ? 1.0 / static_cast<double>(frames) : 0.0;
    state.counters["device_frame_ms"] = deviceSeconds * perFrame * 1e3;
    state.counters["bare_gl_frame_ms"] = bareSeconds * perFrame * 1e3;
    state.counters["device_share"] = deviceSeconds > 0.0 ? (deviceSeconds - bareSeconds) / deviceSeconds : 0.0;
    state.counters["present_ms"] = presentSeconds * perFrame * 1e3;
    state.counters["present_share"] =
        deviceSeconds + presentSeconds > 0.0 ? presentSeconds / (deviceSeconds + presentSeconds) : 0.0;
    state.counters["fastest_device_frame_ms"] = deviceFastest * 1e3;
    state.counters["fastest_bare_gl_frame_ms"] = bareFastest * 1e3;
    state.counters["fastest_device_share"] = frames > 0 ? (deviceFastest - bareFastest) / deviceFastest : 0.0;
    state.counters["draw_time_us"] = deviceSeconds * perFrame / kDraws * 1e6;
    state.counters["allocations_per_draw"] = static_cast<double>(allocations) * perFrame / kDraws;
    state.counters["bare_gl_allocations_per_draw"] = static_cast<double>(bareAllocations) * perFrame / kDraws;
    state.counters["state_calls_removed"] = requests > 0 ? 1.0 - changes / requests : 0.0;
    state.counters["constants_skipped"] = device.GetStats().constantsSkipped;
    state.counters["constants_uploaded"] = device.GetStats().constantsUploaded;
    state.counters["draw_calls"] = device.GetStats().drawCalls;
}

// The device's own time for the frame's objects: the same calls with the driver's per-object entry points
// silenced. Against BM_FrameOfSmallDraws' device frame it is the device's own share of that frame.
void BM_DeviceOwnWorkOfSmallDraws(benchmark::State& state)
{
    setenv("LP_NUM_THREADS", "0", 0);
    FixAllocatorThresholds();
    qxGLContext* const context = qxGLContext::CreateHeadless(kWidth, kHeight);
    if (context == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    DeviceFrame frame(context);
    // Frames for real first: libepoxy resolves every entry point the silent frames replace, and llvmpipe
    // compiles its shader variants.
    for (int32_t warmUp = 0; warmUp < 20; ++warmUp)
    {
        frame.Begin();
        frame.DrawObjects();
        frame.Device().EndScene();
        frame.Device().Present();
    }
    for (auto _ : state)
    {
        frame.Begin();
        {
            const SilentDriver silent;
            const auto start = std::chrono::steady_clock::now();
            frame.DrawObjects();
            state.SetIterationTime(Seconds(start));
        }
        frame.Device().EndScene();
        frame.Device().Present();
    }
}

} // namespace

BENCHMARK(BM_FrameOfSmallDraws)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_DeviceOwnWorkOfSmallDraws)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

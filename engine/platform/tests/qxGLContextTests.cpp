// GL contexts: the headless EGL one and one on an SDL window (SDL's offscreen driver, no display).
#include "platform/qxGLContext.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace
{

// Clears the presentation framebuffer and reads one pixel back, as BGRA bytes.
std::array<uint8_t, 4> ClearAndRead(qxGLContext& context, float red)
{
    glBindFramebuffer(GL_FRAMEBUFFER, context.GetPresentFramebuffer());
    glClearColor(red, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::array<uint8_t, 4> pixel{};
    glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// Counts the EGL binds made while it lives (eglMakeCurrent must have been called once before).
class EGLBindCounter
{
  public:
    EGLBindCounter()
    {
        s_binds = 0;
        s_real = std::exchange(epoxy_eglMakeCurrent,
                               [](EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context) {
                                   ++s_binds;
                                   return s_real(display, draw, read, context);
                               });
    }
    ~EGLBindCounter() { epoxy_eglMakeCurrent = s_real; }
    EGLBindCounter(const EGLBindCounter&) = delete;
    EGLBindCounter& operator=(const EGLBindCounter&) = delete;

    int32_t Binds() const { return s_binds; }

  private:
    static inline int32_t s_binds = 0;
    static inline decltype(epoxy_eglMakeCurrent) s_real = nullptr;
};

} // namespace

TEST(qxGLContextTest, HeadlessContextPresentsIntoAFramebufferOfItsSize)
{
    std::unique_ptr<qxGLContext> context(qxGLContext::CreateHeadless(32, 16));
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->IsHeadless());
    EXPECT_GE(epoxy_gl_version(), 33);
    int32_t width = 0;
    int32_t height = 0;
    context->GetDrawableSize(width, height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 16);
    EXPECT_NE(context->GetPresentFramebuffer(), 0u);
    EXPECT_EQ(ClearAndRead(*context, 1.0f), (std::array<uint8_t, 4>{255, 0, 255, 255}));

    context->SetDrawableSize(8, 4);
    context->GetDrawableSize(width, height);
    EXPECT_EQ(width, 8);
    std::vector<qxGLDisplayMode> modes;
    context->GetDisplayModes(modes);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].height, 4);
    EXPECT_NE(context->GetProcAddress("glClear"), nullptr);
}

TEST(qxGLContextTest, WindowContextDrawsIntoTheWindow)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Held for the life of the process: unloading Mesa's driver would leave its start-up allocations without
    // a module name, beyond the reach of leak suppressions.
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
    SDL_Window* const window = SDL_CreateWindow("gl", 0, 0, 40, 30, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        std::unique_ptr<qxGLContext> context(qxGLContext::CreateForWindow(window));
        ASSERT_NE(context, nullptr);
        EXPECT_FALSE(context->IsHeadless());
        EXPECT_TRUE(context->MakeCurrent());
        int32_t width = 0;
        int32_t height = 0;
        context->GetDrawableSize(width, height);
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 30);
        EXPECT_EQ(ClearAndRead(*context, 0.0f), (std::array<uint8_t, 4>{255, 0, 0, 255}));
        context->SwapBuffers();
        std::vector<qxGLDisplayMode> modes;
        context->GetDisplayModes(modes);
        EXPECT_FALSE(modes.empty());
    }
    SDL_DestroyWindow(window);
    EXPECT_EQ(qxGLContext::CreateForWindow(nullptr), nullptr);
}

// MakeCurrent binds only when the context is not current already; another context taking the thread must
// still be noticed, or drawing would land in the other context. Window contexts (GLX under X, EGL under the
// offscreen driver) and headless ones (EGL) are tried in pairs: a thread cannot mix GLX and EGL contexts.
TEST(qxGLContextTest, MakeCurrentBindsOnlyWhenAnotherContextTookTheThread)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
    SDL_Window* const windows[] = {SDL_CreateWindow("a", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN),
                                   SDL_CreateWindow("b", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)};
    ASSERT_NE(windows[0], nullptr) << SDL_GetError();
    ASSERT_NE(windows[1], nullptr) << SDL_GetError();
    // Each context keeps its own clear colour: reading it back tells which context is current.
    const auto mark = [](qxGLContext& context, float red) {
        ASSERT_TRUE(context.MakeCurrent());
        glClearColor(red, 0.0f, 0.0f, 1.0f);
    };
    const auto check = [](const std::vector<std::pair<qxGLContext*, float>>& order) {
        for (const auto& [context, red] : order)
        {
            EXPECT_TRUE(context->MakeCurrent());
            std::array<float, 4> colour{};
            glGetFloatv(GL_COLOR_CLEAR_VALUE, colour.data());
            EXPECT_FLOAT_EQ(colour[0], red);
        }
    };
    {
        std::unique_ptr<qxGLContext> first(qxGLContext::CreateForWindow(windows[0]));
        std::unique_ptr<qxGLContext> second(qxGLContext::CreateForWindow(windows[1]));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        mark(*first, 0.25f);
        mark(*second, 0.5f);
        check({{first.get(), 0.25f}, {first.get(), 0.25f}, {second.get(), 0.5f}, {first.get(), 0.25f}});
        SDL_GL_MakeCurrent(windows[0], nullptr);
    }
    {
        std::unique_ptr<qxGLContext> first(qxGLContext::CreateHeadless(8, 8));
        std::unique_ptr<qxGLContext> second(qxGLContext::CreateHeadless(8, 8));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        mark(*first, 0.75f);
        mark(*second, 1.0f);
        check({{first.get(), 0.75f}, {first.get(), 0.75f}, {second.get(), 1.0f}, {first.get(), 0.75f}});
        // The driver is asked first: a context already current is not bound again.
        const EGLBindCounter binds;
        EXPECT_TRUE(first->MakeCurrent());
        EXPECT_EQ(binds.Binds(), 0);
        EXPECT_TRUE(second->MakeCurrent());
        EXPECT_TRUE(second->MakeCurrent());
        EXPECT_EQ(binds.Binds(), 1);
    }
    for (SDL_Window* const window : windows)
        SDL_DestroyWindow(window);
}

// GL contexts: the headless EGL one and one on an SDL window (SDL's offscreen driver, no display).
#include "qxGLContext.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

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

// qxGLContext: an OpenGL 3.3 core context the video device renders with. The device never learns whether
// it draws into a window or into memory: both give it a framebuffer to present into and a swap.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

struct qxGLDisplayMode
{
    int32_t width = 0;
    int32_t height = 0;
};

class qxGLContext
{
  public:
    virtual ~qxGLContext() = default;

    // Makes the context current on the calling thread; false when the driver refuses.
    virtual bool MakeCurrent() = 0;
    // Shows what was presented into GetPresentFramebuffer.
    virtual void SwapBuffers() = 0;
    // Pixels of the framebuffer that presentation fills.
    virtual void GetDrawableSize(int32_t& width, int32_t& height) const = 0;
    // The GL framebuffer object that stands for the screen: 0 for a window, an off-screen one otherwise.
    virtual uint32_t GetPresentFramebuffer() const = 0;
    // Headless contexts have no screen to resize; the device resizes their stand-in through this.
    virtual void SetDrawableSize(int32_t width, int32_t height) = 0;
    // An entry point of the driver, for code that does not go through libepoxy.
    virtual void* GetProcAddress(const char* name) const = 0;
    virtual bool IsHeadless() const = 0;
    // The sizes the window's display offers (full-screen modes); the drawable's own size when headless.
    virtual void GetDisplayModes(std::vector<qxGLDisplayMode>& modes) const = 0;

    // An EGL context on Mesa without any display (surfaceless), presenting into an off-screen framebuffer
    // of the given size. Null when EGL or GL 3.3 core is not available.
    static qxGLContext* CreateHeadless(int32_t width, int32_t height);
    // A context on the window (core 3.3, RGBA8, depth 24, stencil 8), swapping immediately. Null on failure.
    static qxGLContext* CreateForWindow(SDL_Window* window);
};

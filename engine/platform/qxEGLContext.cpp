// qxEGLContext: the headless GL context. EGL's surfaceless platform needs no display server, so tests and
// servers render on llvmpipe exactly as a window would, into a framebuffer object that stands for the screen.
#include "platform/qxGLContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>

namespace
{

class qxEGLContext : public qxGLContext
{
  public:
    ~qxEGLContext() override
    {
        if (m_context != EGL_NO_CONTEXT)
        {
            if (eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE)
                DeleteScreen();
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_display, m_context);
        }
        // The display stays initialised: EGL shares it process-wide, and terminating it unloads the driver
        // while other contexts may still use it.
    }

    bool Create(int32_t width, int32_t height)
    {
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            return false;
        m_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || eglInitialize(m_display, nullptr, nullptr) != EGL_TRUE)
            return false;
        if (!epoxy_has_egl_extension(m_display, "EGL_KHR_surfaceless_context") ||
            eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
            return false;
        // Without surfaces a context needs no config where the driver allows it; else any GL-capable one.
        EGLConfig config = EGL_NO_CONFIG_KHR;
        if (!epoxy_has_egl_extension(m_display, "EGL_KHR_no_config_context"))
        {
            const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            EGLint found = 0;
            if (eglChooseConfig(m_display, configAttributes, &config, 1, &found) != EGL_TRUE || found < 1)
                return false;
        }
        const EGLint contextAttributes[] = {
            EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
        if (m_context == EGL_NO_CONTEXT || !MakeCurrent())
            return false;
        SetDrawableSize(width, height);
        return m_screen != 0;
    }

    bool MakeCurrent() override
    {
        // Asking is a thread-local read; binding again goes through the driver, which flushes the context.
        if (eglGetCurrentContext() == m_context)
            return true;
        return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }

    // Nothing is shown; finishing keeps read-backs and timings honest, as a real swap would.
    void SwapBuffers() override { glFinish(); }

    void GetDrawableSize(int32_t& width, int32_t& height) const override
    {
        width = m_width;
        height = m_height;
    }

    uint32_t GetPresentFramebuffer() const override { return m_screen; }

    void SetDrawableSize(int32_t width, int32_t height) override
    {
        if (width <= 0 || height <= 0 || (width == m_width && height == m_height && m_screen != 0))
            return;
        DeleteScreen();
        m_width = width;
        m_height = height;
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &m_screen);
        glBindFramebuffer(GL_FRAMEBUFFER, m_screen);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            DeleteScreen();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void* GetProcAddress(const char* name) const override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

    bool IsHeadless() const override { return true; }

    void GetDisplayModes(std::vector<qxGLDisplayMode>& modes) const override { modes.assign(1, {m_width, m_height}); }

  private:
    void DeleteScreen()
    {
        if (m_screen != 0)
            glDeleteFramebuffers(1, &m_screen);
        if (m_colour != 0)
            glDeleteRenderbuffers(1, &m_colour);
        m_screen = 0;
        m_colour = 0;
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_screen = 0;
    GLuint m_colour = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace

qxGLContext* qxGLContext::CreateHeadless(int32_t width, int32_t height)
{
    auto context = std::make_unique<qxEGLContext>();
    return context->Create(width, height) ? context.release() : nullptr;
}

// qxSDLGLContext: the GL context of the game window. Presentation is immediate (no wait for the vertical
// retrace), as the device has always presented. Making it current asks the driver first whether it already
// is: binding it again costs X server round trips on every call.
#include "platform/qxGLContext.h"
#include "platform/qxSdlWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>

namespace
{

// Mesa's drivers: "swrast_dri.so" and its kin, or "libgallium-<version>.so" in later releases.
int KeepDriverLoaded(dl_phdr_info* module, size_t, void*)
{
    const char* const name = module->dlpi_name;
    if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libgallium") != nullptr))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

class qxSDLGLContext : public qxGLContext
{
  public:
    explicit qxSDLGLContext(SDL_Window* window) : m_window(window) {}
    ~qxSDLGLContext() override
    {
        if (m_context != nullptr)
            SDL_GL_DeleteContext(m_context);
    }

    bool Create()
    {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_context = SDL_GL_CreateContext(m_window);
        if (m_context == nullptr || !Bind())
            return false;
        m_query = FindCurrentQuery();
        SDL_GL_SetSwapInterval(0);
        // The driver stays until the process ends, as it does for the headless contexts, whose display is never
        // terminated: SDL unloads it when its video ends, which only costs time at exit, and Mesa leaves blocks
        // behind when its driver goes, which the leak check then cannot even name.
        dl_iterate_phdr(KeepDriverLoaded, nullptr);
        return true;
    }

    bool MakeCurrent() override
    {
        // SDL's own record of the current context may be stale (another toolkit or an EGL context of this
        // process can take the thread's current context behind SDL's back), so the driver is asked.
        if (m_query != CurrentQuery::Unavailable && CurrentDriverContext() == m_context)
            return true;
        return Bind();
    }

    void SwapBuffers() override { SDL_GL_SwapWindow(m_window); }

    void GetDrawableSize(int32_t& width, int32_t& height) const override
    {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        width = w;
        height = h;
    }

    uint32_t GetPresentFramebuffer() const override { return 0; }
    void SetDrawableSize(int32_t, int32_t) override {}
    void* GetProcAddress(const char* name) const override { return SDL_GL_GetProcAddress(name); }
    bool IsHeadless() const override { return false; }

    void GetDisplayModes(std::vector<qxGLDisplayMode>& modes) const override
    {
        std::vector<qxPlatformDisplayMode> display;
        GetSdlDisplayModes(m_window, display);
        modes.clear();
        for (const qxPlatformDisplayMode& mode : display)
            modes.push_back({mode.width, mode.height});
    }

  private:
    // How the driver under SDL tells the calling thread's current context; Unavailable when it cannot be asked
    // safely (then every MakeCurrent binds again).
    enum class CurrentQuery
    {
        Unavailable,
        Glx,
        Egl,
    };

    bool Bind()
    {
        // Dropping the context first makes SDL bind it again even when another toolkit changed it behind SDL.
        SDL_GL_MakeCurrent(m_window, nullptr);
        return SDL_GL_MakeCurrent(m_window, m_context) == 0;
    }

    // Right after binding, whichever of GLX and EGL reports this context is the one SDL created it with.
    CurrentQuery FindCurrentQuery() const
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(m_window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
            epoxy_has_glx(info.info.x11.display) && glXGetCurrentContext() == m_context)
            return CurrentQuery::Glx;
        if (epoxy_has_egl() && eglGetCurrentContext() == m_context)
            return CurrentQuery::Egl;
        return CurrentQuery::Unavailable;
    }

    void* CurrentDriverContext() const
    {
        return m_query == CurrentQuery::Glx ? static_cast<void*>(glXGetCurrentContext())
                                            : static_cast<void*>(eglGetCurrentContext());
    }

    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
    CurrentQuery m_query = CurrentQuery::Unavailable;
};

} // namespace

qxGLContext* qxGLContext::CreateForWindow(SDL_Window* window)
{
    if (window == nullptr)
        return nullptr;
    auto context = std::make_unique<qxSDLGLContext>(window);
    return context->Create() ? context.release() : nullptr;
}

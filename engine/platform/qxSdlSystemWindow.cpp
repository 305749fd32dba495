// The SDL window's id in the window system. Compiled alone (not in a unity batch): SDL's window-system header
// brings Xlib's, whose macros (None, Bool, Status...) would reach the files compiled after it.
#include "platform/qxSdlWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

uint64_t GetSdlSystemWindowId(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE)
        return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
        return static_cast<uint64_t>(info.info.x11.window);
#endif
    return 0;
}

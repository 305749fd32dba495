// qxPlatformWindow: the choice between the SDL window and the headless one.
#include "platform/qxPlatformWindow.h"

#include "platform/qxHeadlessWindow.h"
#include "platform/qxSdlWindow.h"

#include <cstdlib>
#include <cstring>

namespace
{

// Turns the MORVANE_WINDOW variable into a window kind and passes window creation and desktop-size
// questions to the headless or the SDL implementation. The overloads without a kind read the
// variable afresh and forward to those that take one, so a caller that names a kind bypasses it.
// Only the exact text "headless" selects the headless window; an unset variable or "Headless"
// gives SDL.
qxPlatformWindow::Kind KindFromEnvironment()
{
    const char* const value = std::getenv("MORVANE_WINDOW");
    return value != nullptr && std::strcmp(value, "headless") == 0 ? qxPlatformWindow::Kind::Headless
                                                                   : qxPlatformWindow::Kind::Sdl;
}

} // namespace

std::unique_ptr<qxPlatformWindow> qxPlatformWindow::Create(const qxPlatformWindowDesc& desc)
{
    return Create(desc, KindFromEnvironment());
}

std::unique_ptr<qxPlatformWindow> qxPlatformWindow::Create(const qxPlatformWindowDesc& desc, Kind kind)
{
    if (kind == Kind::Headless)
    {
        auto window = std::make_unique<qxHeadlessWindow>(desc);
        window->SetTestKeys(qxTestKeys::FromEnvironment());
        window->SetClosedByProcessQuit(true);
        return window;
    }
    return CreateSdlWindow(desc);
}

bool qxPlatformWindow::GetDesktopSize(int32_t& width, int32_t& height)
{
    return GetDesktopSize(KindFromEnvironment(), width, height);
}

bool qxPlatformWindow::GetDesktopSize(Kind kind, int32_t& width, int32_t& height)
{
    if (kind == Kind::Headless)
    {
        // A fixed answer, so a headless run needs no display to place its window.
        width = 1024;
        height = 768;
        return true;
    }
    return GetSdlDesktopSize(width, height);
}

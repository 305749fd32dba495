// The SDL implementation of the platform window, made through qxPlatformWindow::Create.
#pragma once

#include "platform/qxPlatformWindow.h"

struct SDL_Window;

std::unique_ptr<qxPlatformWindow> CreateSdlWindow(const qxPlatformWindowDesc& desc);
// The modes of the display the window is on, in SDL's order (an off-screen display lists one without a size).
void GetSdlDisplayModes(SDL_Window* window, std::vector<qxPlatformDisplayMode>& modes);
bool GetSdlDesktopSize(int32_t& width, int32_t& height);
// The window system's id of the window: its X11 window on an X display, 0 on any other (qxSdlSystemWindow.cpp).
uint64_t GetSdlSystemWindowId(SDL_Window* window);
// Appends the UTF-16 units of UTF-8 text; a malformed sequence gives U+FFFD and the scan goes on.
void AppendUtf16Units(const char* utf8, std::vector<char16_t>& units);

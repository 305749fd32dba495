// The keyboard's scan codes in the engine's numbering (DirectInput's, 1 Esc .. 221 Menu) against SDL's own,
// and the Windows virtual keys the window's key-down message carries. Plain ints, so tests and the engine's
// key names need no SDL header.
#pragma once

#include <cstdint>

// 0 when the SDL scan code has no engine scan code.
int32_t ScanCodeFromSdl(int32_t sdlScancode);
// 0 (SDL_SCANCODE_UNKNOWN) when the engine scan code has no SDL one.
int32_t SdlFromScanCode(int32_t scanCode);
// The Windows virtual key of an engine scan code, 0 for keys the program never asks about.
int32_t VirtualKeyFromScanCode(int32_t scanCode);

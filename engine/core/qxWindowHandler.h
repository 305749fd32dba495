// qxWindowHandler: one entry of the window's global handler list. The window procedure gives each message to
// the first handler that lists its id; the numbers are the Windows message numbers, so code written against
// them (the movie player's key handler, the editor's wake-up message) hooks in unchanged.
#pragma once

#include <cstdint>
#include <vector>

class qxWindow;

enum : int32_t
{
    qxWM_DESTROY = 2,
    qxWM_MOVE = 3,
    qxWM_SIZE = 5,
    qxWM_ACTIVATE = 6,
    qxWM_CLOSE = 16,
    qxWM_QUIT = 18,
    qxWM_KEYDOWN = 256,
    qxWM_CHAR = 258,
    qxWM_SYSCOMMAND = 0x112,
    qxWM_ENTERSIZEMOVE = 0x231,
    qxWM_USER = 0x400,
};

enum : int32_t
{
    qxSIZE_RESTORED = 0, // WM_SIZE wParam
    qxSIZE_MINIMIZED = 1,
    qxSC_KEYMENU = 0xF100, // WM_SYSCOMMAND wParam
};

class qxWindowHandler
{
  public:
    virtual ~qxWindowHandler() = default;
    // The window procedure's result for the message.
    virtual int32_t Handle(qxWindow* window, int32_t message, uint64_t wParam, int64_t lParam) = 0;

    std::vector<int32_t> ids;
};

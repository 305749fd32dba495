// qxX11Stacking: what a window manager does for the editor's windows, done by the editor where none does it, and
// the one thing a manager needs to be told. On an X display:
// - Without a window manager nothing keeps a window above the one it belongs to: GTK raises a dialog's parent as
//   the dialog comes and goes, and the palette, a box, or a box under the game window ends up behind the window it
//   serves, out of reach of the mouse. Restack puts every window of this process above the window it is
//   transient for, and a modal one above all of them (the game's window included).
// - Under a window manager a box that opens while the game's window has the focus belongs to another program as far
//   as the manager can tell (the game's window is in a window group of its own), and focus-stealing prevention
//   maps it below the game's window. JoinGroup puts the game's window into the editor's window group, so that the
//   manager takes them for one program and a new box comes up in front.
// Off an X display (Wayland, none) Open gives null and nothing is done.
#pragma once

#include <cstdint>
#include <memory>

class qxX11Stacking
{
  public:
    // Null when no X display can be opened. A connection of its own: the window toolkit's is not shared.
    static std::unique_ptr<qxX11Stacking> Open();
    ~qxX11Stacking();

    qxX11Stacking(const qxX11Stacking&) = delete;
    qxX11Stacking& operator=(const qxX11Stacking&) = delete;

    // Whether a window manager runs on the display (asked again each time: one may start or stop).
    bool HasWindowManager() const;
    // The game's window (an X window id) joins the window group of this process's other top-level windows: once
    // one of them has been mapped. False when there is no such window yet or the game's window is unknown.
    bool JoinGroup(uint64_t gameWindow);
    // Without a window manager: raises the windows of this process that stand below a window they are transient
    // for, or, being modal, below any other of its windows. Nothing changes when the order is right already. The
    // number of windows raised.
    int32_t Restack();

  private:
    // The display is Xlib's, kept without its header here.
    explicit qxX11Stacking(void* display);

    void* m_display;
};

#!/usr/bin/env python3
"""Drives top-level windows on an X server as a user and a window manager would, for end-to-end tests on Xvfb
(with or without a window manager): lists them, waits for one, types keys into one (or holds one down) or clicks in it
(XTest, after giving it the input focus), turns the mouse wheel over it, asks one to close (WM_DELETE_WINDOW), tells
whether one stands above another and keeps a picture of one as a PNG file. Only libX11 and libXtst are needed, through
ctypes. Under a window manager that frames its windows, a window here is the program's own window inside the frame.

Usage: XWindows.py list                    (bottom to top, as the windows stand)
       XWindows.py wm SECONDS              (waits until a window manager runs)
       XWindows.py wait NAME CLASS SECONDS
       XWindows.py keys NAME CLASS KEY...     (KEY: an X key name, or names joined by '+', such as Control_L+r)
       XWindows.py hold NAME CLASS KEY SECONDS (the key kept down that long, as a user holding it)
       XWindows.py press NAME CLASS KEY       (the key put down and left down, until a release lets it go)
       XWindows.py release NAME CLASS KEY     (the key let go)
       XWindows.py close NAME CLASS
       XWindows.py click NAME CLASS X Y       (the left button at a point of the window)
       XWindows.py dclick NAME CLASS X Y      (a double click there)
       XWindows.py drag NAME CLASS X1 Y1 X2 Y2 (the left button pressed at one point, let go at the other)
       XWindows.py wheel NAME CLASS X Y STEPS (the wheel turned at a point without a click: down, or up when negative)
       XWindows.py above NAME CLASS NAME2 CLASS2 (exit status 0 when the first window stands above the second)
       XWindows.py shot NAME CLASS FILE.png    (what the screen shows of the window)
NAME and CLASS select the window whose title and WM_CLASS class are those; '*' matches any."""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XClassHint(ctypes.Structure):
    # Pointers kept raw: they are Xlib's to free.
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the masks; the rest is Xlib's own.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                   ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_void_p)]
x11.XGetClassHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XClassHint)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
x11.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int)]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(Window)]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A window listed by XQueryTree may be gone before it is asked about (SDL makes and destroys short-lived windows as
# the game starts): Xlib's default handler would end this script on that BadWindow. The request fails instead, and
# the window is passed over.
X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x11.XSetErrorHandler.restype = ctypes.c_void_p
x11.XSetErrorHandler.argtypes = [X_ERROR_HANDLER]
_ignore_x_errors = X_ERROR_HANDLER(lambda display, event: 0)
x11.XSetErrorHandler(_ignore_x_errors)

IS_VIEWABLE = 2
REVERT_TO_PARENT = 2
CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY = 1 << 19
SUBSTRUCTURE_REDIRECT = 1 << 20


def has_property(display, window, name):
    """Whether the window holds the property."""
    kind, unit, count, rest, data = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    status = x11.XGetWindowProperty(display, window, x11.XInternAtom(display, name, 0), 0, 1, 0, 0, ctypes.byref(kind),
                                    ctypes.byref(unit), ctypes.byref(count), ctypes.byref(rest), ctypes.byref(data))
    if data.value:
        x11.XFree(data.value)
    return status == 0 and kind.value != 0


def children(display, window):
    """The window's children, bottom to top."""
    root_return, parent_return = Window(), Window()
    found = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root_return), ctypes.byref(parent_return), ctypes.byref(found),
                          ctypes.byref(count)):
        return []
    listed = [found[i] for i in range(count.value)]
    if found:
        x11.XFree(found)
    return listed


def client_of(display, window, depth=3):
    """The program's window in a window manager's frame (the one the manager marked with WM_STATE), or None."""
    if has_property(display, window, b"WM_STATE"):
        return window
    if depth == 0:
        return None
    for child in children(display, window):
        client = client_of(display, child, depth - 1)
        if client is not None:
            return client
    return None


def top_windows(display):
    """(window, title, class, width, height) of every viewable top-level window, bottom to top."""
    found = []
    for top in children(display, x11.XDefaultRootWindow(display)):
        attributes = XWindowAttributes()
        if not x11.XGetWindowAttributes(display, top, ctypes.byref(attributes)) \
                or attributes.map_state != IS_VIEWABLE:
            continue
        # Without a window manager the program's window is the root's child itself.
        window = client_of(display, top) or top
        if window != top and not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
            continue
        name = ctypes.c_void_p()
        title = ""
        if x11.XFetchName(display, window, ctypes.byref(name)) and name.value:
            title = ctypes.string_at(name.value).decode("utf-8", "replace")
            x11.XFree(name.value)
        hint = XClassHint()
        klass = ""
        if x11.XGetClassHint(display, window, ctypes.byref(hint)):
            if hint.res_class:
                klass = ctypes.string_at(hint.res_class).decode("utf-8", "replace")
            for pointer in (hint.res_name, hint.res_class):
                if pointer:
                    x11.XFree(pointer)
        found.append((window, title, klass, attributes.width, attributes.height))
    return found


def find(display, title, klass):
    for entry in top_windows(display):
        if matches(entry, title, klass):
            return entry[0]
    return None


def matches(entry, title, klass):
    return title in ("*", entry[1]) and klass in ("*", entry[2])


def point_at(display, window, x, y):
    """Moves the pointer to a point of the window."""
    left, top = origin(display, window)
    xtst.XTestFakeMotionEvent(display, -1, left + x, top + y, 0)
    x11.XSync(display, 0)
    time.sleep(0.1)


def press(display, button, times=1, pause=0.05):
    for _ in range(times):
        xtst.XTestFakeButtonEvent(display, button, 1, 0)
        xtst.XTestFakeButtonEvent(display, button, 0, 0)
        x11.XSync(display, 0)
        time.sleep(pause)


def origin(display, window):
    """The window's top-left corner on the screen."""
    x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
    x11.XTranslateCoordinates(display, window, x11.XDefaultRootWindow(display), 0, 0, ctypes.byref(x),
                              ctypes.byref(y), ctypes.byref(child))
    return x.value, y.value


def focus(display, window):
    """Gives the window the input focus as a user's click would, and waits until it has it."""
    root = x11.XDefaultRootWindow(display)
    if has_property(display, root, b"_NET_SUPPORTING_WM_CHECK"):
        # Asked of the manager as a user's own request (source 2), which raises the window and focuses it; a
        # program's raise and focus of its own could be refused, or undone, by its focus-stealing prevention.
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"_NET_ACTIVE_WINDOW", 0)
        event.xclient.format = 32
        event.xclient.data[0] = 2
        event.xclient.data[1] = 0
        x11.XSendEvent(display, root, 0, SUBSTRUCTURE_REDIRECT | SUBSTRUCTURE_NOTIFY, ctypes.byref(event))
    else:
        # Without a manager nothing raises the window a user clicks: it stays where the program stacked it.
        x11.XSetInputFocus(display, window, REVERT_TO_PARENT, 0)
    x11.XSync(display, 0)
    deadline = time.monotonic() + 5.0
    while time.monotonic() < deadline and not has_focus(display, window):
        time.sleep(0.05)
    time.sleep(0.2)


def has_focus(display, window):
    """Whether the window, or a window inside it, has the input focus."""
    focused, revert = Window(), ctypes.c_int()
    x11.XGetInputFocus(display, ctypes.byref(focused), ctypes.byref(revert))
    current = focused.value
    for _ in range(8):
        if current == window:
            return True
        root_return, parent = Window(), Window()
        found = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not current or not x11.XQueryTree(display, current, ctypes.byref(root_return), ctypes.byref(parent),
                                             ctypes.byref(found), ctypes.byref(count)):
            return False
        if found:
            x11.XFree(found)
        current = parent.value
    return False


def keycodes(display, chord):
    return [x11.XKeysymToKeycode(display, x11.XStringToKeysym(key.encode())) for key in chord.split("+")]


def write_png(path, width, height, rows):
    """rows: bytes of RGB pixels, one entry per row."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def shot(display, window, path):
    """What the screen shows of the window (children and all, raised above the others first), as a PNG file; False
    when it cannot be read."""
    x11.XRaiseWindow(display, window)
    x11.XSync(display, 0)
    time.sleep(0.5)
    attributes = XWindowAttributes()
    x11.XGetWindowAttributes(display, window, ctypes.byref(attributes))
    x, y = origin(display, window)
    root = x11.XDefaultRootWindow(display)
    image = x11.XGetImage(display, root, x, y, attributes.width, attributes.height, 0xffffffff, 2)  # ZPixmap
    if not image:
        return False
    picture = image.contents
    if picture.bits_per_pixel != 32:
        x11.XFree(picture.data)
        x11.XFree(image)
        return False
    data = ctypes.string_at(picture.data, picture.bytes_per_line * picture.height)
    rows = []
    for row in range(picture.height):
        line = data[row * picture.bytes_per_line:row * picture.bytes_per_line + 4 * picture.width]
        # Little-endian 32-bit pixels: blue, green, red, unused.
        rgb = bytearray(3 * picture.width)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    write_png(path, picture.width, picture.height, rows)
    x11.XFree(picture.data)
    x11.XFree(image)
    return True


def main(argv):
    display = x11.XOpenDisplay(None)
    if not display:
        print("XWindows.py: no X display", file=sys.stderr)
        return 2
    command = argv[1] if len(argv) > 1 else ""
    if command == "list":
        for window, name, cls, width, height in top_windows(display):
            print(f"0x{window:x} {width}x{height} class={cls!r} title={name!r}")
        return 0
    if command == "wm" and len(argv) == 3:
        deadline = time.monotonic() + float(argv[2])
        while time.monotonic() < deadline:
            if has_property(display, x11.XDefaultRootWindow(display), b"_NET_SUPPORTING_WM_CHECK"):
                return 0
            time.sleep(0.1)
        print("XWindows.py: no window manager runs", file=sys.stderr)
        return 1
    if command == "above" and len(argv) == 6:
        windows = top_windows(display)
        upper = [i for i, entry in enumerate(windows) if matches(entry, argv[2], argv[3])]
        lower = [i for i, entry in enumerate(windows) if matches(entry, argv[4], argv[5])]
        if not upper or not lower:
            print("XWindows.py: a window to compare is missing", file=sys.stderr)
            return 2
        return 0 if upper[0] > lower[0] else 1
    if command == "wait" and len(argv) == 5:
        deadline = time.monotonic() + float(argv[4])
        while time.monotonic() < deadline:
            if find(display, argv[2], argv[3]) is not None:
                return 0
            time.sleep(0.1)
        print(f"XWindows.py: no window {argv[2]!r} of class {argv[3]!r} appeared", file=sys.stderr)
        return 1
    if command in ("keys", "hold", "press", "release", "close", "click", "dclick", "drag", "wheel", "shot") and len(argv) >= 4:
        # A busy program may leave its window unviewable for a moment (a long frame while another window of
        # the process maps): the window is waited for a while before it counts as missing.
        deadline = time.monotonic() + 30.0
        window = find(display, argv[2], argv[3])
        while window is None and time.monotonic() < deadline:
            time.sleep(0.1)
            window = find(display, argv[2], argv[3])
        if window is None:
            print(f"XWindows.py: no window {argv[2]!r} of class {argv[3]!r}", file=sys.stderr)
            return 1
        if command == "close":
            event = XEvent()
            event.xclient.type = CLIENT_MESSAGE
            event.xclient.window = window
            event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            x11.XSync(display, 0)
            return 0
        if command == "shot" and len(argv) == 5:
            return 0 if shot(display, window, argv[4]) else 1
        if command == "wheel" and len(argv) == 7:
            # As a user turns the wheel over a window in sight: no click, so its focus does not change.
            if has_property(display, x11.XDefaultRootWindow(display), b"_NET_SUPPORTING_WM_CHECK"):
                x11.XRaiseWindow(display, window)
            point_at(display, window, int(argv[4]), int(argv[5]))
            steps = int(argv[6])
            press(display, 5 if steps > 0 else 4, abs(steps))
            time.sleep(0.2)
            return 0
        focus(display, window)
        if command == "drag" and len(argv) == 8:
            point_at(display, window, int(argv[4]), int(argv[5]))
            xtst.XTestFakeButtonEvent(display, 1, 1, 0)
            x11.XSync(display, 0)
            time.sleep(0.1)
            # Through a point between, as a hand moves.
            point_at(display, window, (int(argv[4]) + int(argv[6])) // 2, (int(argv[5]) + int(argv[7])) // 2)
            point_at(display, window, int(argv[6]), int(argv[7]))
            xtst.XTestFakeButtonEvent(display, 1, 0, 0)
            x11.XSync(display, 0)
            time.sleep(0.1)
            return 0
        if command in ("click", "dclick") and len(argv) == 6:
            point_at(display, window, int(argv[4]), int(argv[5]))
            press(display, 1, 2 if command == "dclick" else 1)
            time.sleep(0.1)
            return 0
        if command in ("press", "release") and len(argv) == 5:
            for code in keycodes(display, argv[4]):
                xtst.XTestFakeKeyEvent(display, code, 1 if command == "press" else 0, 0)
            x11.XSync(display, 0)
            time.sleep(0.05)
            return 0
        if command == "hold" and len(argv) == 6:
            codes = keycodes(display, argv[4])
            for code in codes:
                xtst.XTestFakeKeyEvent(display, code, 1, 0)
            x11.XSync(display, 0)
            time.sleep(float(argv[5]))
            for code in reversed(codes):
                xtst.XTestFakeKeyEvent(display, code, 0, 0)
            x11.XSync(display, 0)
            time.sleep(0.05)
            return 0
        for chord in argv[4:]:
            codes = keycodes(display, chord)
            for code in codes:
                xtst.XTestFakeKeyEvent(display, code, 1, 0)
            for code in reversed(codes):
                xtst.XTestFakeKeyEvent(display, code, 0, 0)
            x11.XSync(display, 0)
            time.sleep(0.05)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

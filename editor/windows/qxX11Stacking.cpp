// qxX11Stacking: the editor's windows stacked and grouped through Xlib. Compiled alone (not in a unity batch):
// Xlib's header defines macros (None, Bool, Status...) that would reach the files compiled after it.
#include "editor/windows/qxX11Stacking.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace
{

// A window may go between the tree's listing and a question about it (a box closing): the request fails and the
// window is passed over, where Xlib's own handler would end the program. Swapped in only around this file's
// requests, which are the only ones on this connection, so the toolkit's handler stays as it was for its own.
int IgnoreError(::Display*, XErrorEvent*)
{
    return 0;
}

class ErrorsIgnored
{
  public:
    explicit ErrorsIgnored(::Display* display) : m_display(display), m_previous(XSetErrorHandler(IgnoreError)) {}
    ~ErrorsIgnored()
    {
        // The errors of the requests made meanwhile arrive before the handler goes back.
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }

    ErrorsIgnored(const ErrorsIgnored&) = delete;
    ErrorsIgnored& operator=(const ErrorsIgnored&) = delete;

  private:
    ::Display* m_display;
    XErrorHandler m_previous;
};

::Display* AsDisplay(void* display)
{
    return static_cast<::Display*>(display);
}

// The property's values as 32-bit items (longs in Xlib's hands); empty when it is missing or of another type.
std::vector<unsigned long> LongProperty(::Display* display, Window window, const char* name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type, &actualType, &format,
                           &count, &rest, &data) == Success &&
        data != nullptr && actualType == type && format == 32)
    {
        const auto* const items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

bool HasProperty(::Display* display, Window window, const char* name)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                                          AnyPropertyType, &actualType, &format, &count, &rest, &data) == Success &&
                       actualType != 0;
    if (data != nullptr)
        XFree(data);
    return found;
}

std::vector<Window> Children(::Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* found = nullptr;
    unsigned int count = 0;
    std::vector<Window> children;
    if (XQueryTree(display, window, &root, &parent, &found, &count) != 0 && found != nullptr)
        children.assign(found, found + count);
    if (found != nullptr)
        XFree(found);
    return children;
}

// The program's own window in a window manager's frame (the one marked WM_STATE), or the window itself.
Window ClientOf(::Display* display, Window window, int depth)
{
    if (HasProperty(display, window, "WM_STATE"))
        return window;
    if (depth == 0)
        return 0;
    for (const Window child : Children(display, window))
    {
        if (const Window client = ClientOf(display, child, depth - 1))
            return client;
    }
    return 0;
}

struct OwnWindow
{
    // Stacked as the root's child (the frame under a manager, else the window itself); the program's window.
    Window top = 0;
    Window client = 0;
    Window transientFor = 0;
    bool modal = false;
    int32_t rank = 0;
};

// This process's mapped top-level windows, bottom to top, with what stacking asks of them. Menus, tooltips and the
// like (override-redirect) are left to their toolkit.
std::vector<OwnWindow> OwnWindows(::Display* display)
{
    const auto pid = static_cast<unsigned long>(getpid());
    const Atom modalState = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    std::vector<OwnWindow> own;
    for (const Window top : Children(display, DefaultRootWindow(display)))
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, top, &attributes) == 0 || attributes.map_state != IsViewable ||
            attributes.override_redirect != 0)
            continue;
        const Window client = ClientOf(display, top, 3);
        const Window window = client != 0 ? client : top;
        const std::vector<unsigned long> owner = LongProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
        if (owner.size() != 1 || owner[0] != pid)
            continue;
        OwnWindow entry;
        entry.top = top;
        entry.client = window;
        if (Window parent = 0; XGetTransientForHint(display, window, &parent) != 0)
            entry.transientFor = parent;
        const std::vector<unsigned long> state = LongProperty(display, window, "_NET_WM_STATE", XA_ATOM);
        entry.modal = std::find(state.begin(), state.end(), modalState) != state.end();
        own.push_back(entry);
    }
    // A window's rank: how many windows it is transient for, one above another; a modal window's goes above them
    // all. A chain that comes round (no toolkit makes one) is cut at the number of windows.
    for (OwnWindow& entry : own)
    {
        Window parent = entry.transientFor;
        int32_t depth = 0;
        while (parent != 0 && depth < static_cast<int32_t>(own.size()))
        {
            const auto found = std::find_if(own.begin(), own.end(),
                                            [parent](const OwnWindow& other) { return other.client == parent; });
            if (found == own.end())
                break;
            ++depth;
            parent = found->transientFor;
        }
        entry.rank = depth + (entry.modal ? static_cast<int32_t>(own.size()) + 1 : 0);
    }
    return own;
}

// Whether every window stands above the window it is transient for, and every modal one above all the others that
// are not modal (a window the game made among them). Bottom to top.
bool IsStackedRight(const std::vector<OwnWindow>& own)
{
    for (size_t i = 0; i < own.size(); ++i)
    {
        for (size_t above = i + 1; above < own.size(); ++above)
        {
            const bool parentAbove = own[i].transientFor != 0 && own[i].transientFor == own[above].client;
            const bool coversModal = own[i].modal && !own[above].modal;
            if (parentAbove || coversModal)
                return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<qxX11Stacking> qxX11Stacking::Open()
{
    ::Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    return std::unique_ptr<qxX11Stacking>(new qxX11Stacking(display));
}

qxX11Stacking::qxX11Stacking(void* display) : m_display(display)
{
}

qxX11Stacking::~qxX11Stacking()
{
    XCloseDisplay(AsDisplay(m_display));
}

bool qxX11Stacking::HasWindowManager() const
{
    ::Display* const display = AsDisplay(m_display);
    const ErrorsIgnored errors(display);
    const std::vector<unsigned long> check =
        LongProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    // A manager that ended leaves the property naming a window that is gone.
    XWindowAttributes attributes;
    return check.size() == 1 && XGetWindowAttributes(display, check[0], &attributes) != 0;
}

bool qxX11Stacking::JoinGroup(uint64_t gameWindow)
{
    ::Display* const display = AsDisplay(m_display);
    if (gameWindow == 0)
        return false;
    const ErrorsIgnored errors(display);
    const auto game = static_cast<Window>(gameWindow);
    Window group = 0;
    for (const OwnWindow& entry : OwnWindows(display))
    {
        if (entry.client == game)
            continue;
        if (XWMHints* const hints = XGetWMHints(display, entry.client))
        {
            if ((hints->flags & WindowGroupHint) != 0)
                group = hints->window_group;
            XFree(hints);
        }
        if (group != 0)
            break;
    }
    if (group == 0)
        return false;
    XWMHints* hints = XGetWMHints(display, game);
    XWMHints fresh{};
    XWMHints& changed = hints != nullptr ? *hints : fresh;
    changed.flags |= WindowGroupHint;
    changed.window_group = group;
    XSetWMHints(display, game, &changed);
    if (hints != nullptr)
        XFree(hints);
    return true;
}

int32_t qxX11Stacking::Restack()
{
    ::Display* const display = AsDisplay(m_display);
    const ErrorsIgnored errors(display);
    std::vector<OwnWindow> own = OwnWindows(display);
    if (IsStackedRight(own))
        return 0;
    // Raised from the lowest rank up, each in its present order among its rank: every window then stands above
    // the ones it must, and windows of one rank keep their order.
    std::stable_sort(own.begin(), own.end(), [](const OwnWindow& a, const OwnWindow& b) { return a.rank < b.rank; });
    int32_t raised = 0;
    for (const OwnWindow& entry : own)
    {
        if (entry.rank == 0)
            continue;
        XRaiseWindow(display, entry.top);
        ++raised;
    }
    return raised;
}

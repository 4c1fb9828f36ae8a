/*
 * Answers questions about one top-level X window found by its exact _NET_WM_NAME title. Each
 * public call opens its own display connection, walks the window tree from the root for the first
 * window with that title, reads or sends what it needs, and closes the connection when the
 * DisplayPtr leaves scope. Properties are read through property, whose item type must match the
 * format X stores them in; atom lists come back as atom names.
 */
#include "tests/a11y/window_manager_hints.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <utility>

namespace vesko::test {

namespace {

struct DisplayCloser {
    // unique_ptr calls this only for a non-null display, so a failed XOpenDisplay is never closed.
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct XFreer {
    void operator()(void* data) const
    {
        if (data)
            XFree(data);
    }
};

// A property's items, of `type`, 8 or 32 bits each as X stores them.
template <class Item>
std::vector<Item> property(Display* display, Window window, const char* name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    // Offset and length are in 32-bit units: at most 4096 are read, anything left over, counted in
    // rest, is dropped, and the property is not deleted.
    if (XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actual, &format, &count, &rest, &data) !=
        Success)
        return {};
    std::unique_ptr<unsigned char, XFreer> owned(data);
    // A property of another type, or none at all, gives an empty list.
    if (actual != type || !data)
        return {};
    const Item* items = reinterpret_cast<const Item*>(data);
    // count is in items of the stored format, so Item must be char for 8-bit and long for 32-bit
    // data.
    return std::vector<Item>(items, items + count);
}

Window find_titled(Display* display, Window window, const std::string& title)
{
    const std::vector<char> name =
        property<char>(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    // The window is tested before its children, so the first match in depth-first pre-order wins.
    if (std::string(name.begin(), name.end()) == title)
        return window;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that cannot be queried ends this branch with None.
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return None;
    std::unique_ptr<Window, XFreer> owned(children);
    for (unsigned int i = 0; i < count; ++i) {
        if (Window found = find_titled(display, children[i], title))
            return found;
    }
    return None;
}

using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// The display, and the client window of that title on it (None if there is none).
std::pair<DisplayPtr, Window> open_window(const std::string& title)
{
    // A window may go while the tree is walked; Xlib's own answer to that
    // would end the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // A null name opens the display named by the DISPLAY environment variable.
    DisplayPtr display(XOpenDisplay(nullptr));
    const Window window = display ? find_titled(display.get(), DefaultRootWindow(display.get()), title) : None;
    return {std::move(display), window};
}

std::vector<std::string> atom_names(Display* display, Window window, const char* property_name)
{
    std::vector<std::string> names;
    // 32-bit items come as longs from Xlib.
    for (long atom : property<long>(display, window, property_name, XA_ATOM)) {
        // Atoms the server cannot name are left out.
        std::unique_ptr<char, XFreer> name(XGetAtomName(display, static_cast<Atom>(atom)));
        if (name)
            names.emplace_back(name.get());
    }
    return names;
}

} // namespace

std::vector<std::string> allowed_actions(const std::string& title)
{
    auto [display, window] = open_window(title);
    return window ? atom_names(display.get(), window, "_NET_WM_ALLOWED_ACTIONS") : std::vector<std::string>();
}

std::vector<std::string> window_state(const std::string& title)
{
    auto [display, window] = open_window(title);
    return window ? atom_names(display.get(), window, "_NET_WM_STATE") : std::vector<std::string>();
}

FrameHints frame_hints(const std::string& title)
{
    auto [display, window] = open_window(title);
    if (!window)
        return {};
    const Atom type = XInternAtom(display.get(), "_MOTIF_WM_HINTS", False);
    const std::vector<long> hints = property<long>(display.get(), window, "_MOTIF_WM_HINTS", type);
    // flags, functions, decorations, ...
    if (hints.size() < 3)
        return {};
    // Item 0 holds the flags; items 1 and 2 are returned whatever the flags say.
    return {static_cast<unsigned long>(hints[1]), static_cast<unsigned long>(hints[2])};
}

bool request_minimise(const std::string& title)
{
    auto [display, window] = open_window(title);
    if (!window)
        return false;
    Display* d = display.get();
    // On a zero result no state change is asked for.
    if (!XIconifyWindow(d, window, DefaultScreen(d)))
        return false;
    // Then "keep above", which the window manager handles after the first.
    XEvent above{};
    above.xclient.type = ClientMessage;
    above.xclient.window = window;
    above.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    above.xclient.format = 32;
    above.xclient.data.l[0] = 1; // add
    // The atom to add; data.l[2], a second property, stays zero.
    above.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_ABOVE", False));
    above.xclient.data.l[3] = 1; // from an application
    // Sent to the root with these masks so the window manager receives it.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &above);
    // Pushes both requests out before returning; true means they were sent, not handled.
    XFlush(d);
    return true;
}

} // namespace vesko::test

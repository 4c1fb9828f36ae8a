#pragma once

// Internal to browser/: windows the engine opens on its own (print previews,
// separate browser windows), each kept until it closes.

#include <glibmm/main.h>
#include <sigc++/trackable.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vesko {

template <class Window>
class OwnedWindows {
public:
    OwnedWindows() = default;
    OwnedWindows(const OwnedWindows&) = delete;
    OwnedWindows& operator=(const OwnedWindows&) = delete;

    Window& add(std::unique_ptr<Window> window)
    {
        m_windows.push_back(std::move(window));
        return *m_windows.back();
    }

    // Ends the window from the loop: it may be asking from inside one of its
    // own handlers.
    void destroy_later(Window* window)
    {
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this, window] {
                std::erase_if(m_windows, [&](const std::unique_ptr<Window>& w) { return w.get() == window; });
            },
            m_alive));
    }

    std::size_t size() const { return m_windows.size(); }
    Window* at(std::size_t index) { return index < m_windows.size() ? m_windows[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<Window>> m_windows;
    sigc::trackable m_alive; // ends callbacks queued on the loop with the windows
};

} // namespace vesko

#pragma once

// The whole program as a user meets it — the Main window on the real engine —
// and the means to make things go wrong around it: web processes to kill,
// servers that never answer or stop halfway, folders that are full.

#include "browser/gobject_ptr.h"
#include "tests/support/engine_window_fixture.h"
#include "tests/support/web_processes.h"

#include <gdk/gdkkeysyms.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vesko::test {

using namespace std::chrono_literals;

// --- servers that misbehave --------------------------------------------------

// A TCP server on 127.0.0.1 that reads each request and then either never
// answers, keeping the connection open, or writes `reply` and hangs up.
// requests() counts the requests it has read whole.
class RawSocketServer {
public:
    // An empty reply: accepts and never answers.
    explicit RawSocketServer(std::string reply = {});
    ~RawSocketServer();
    RawSocketServer(const RawSocketServer&) = delete;
    RawSocketServer& operator=(const RawSocketServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int port() const { return m_port; }
    int requests() const { return m_requests; }

private:
    struct Connection;
    static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self);
    static void read_more(std::unique_ptr<Connection> c);
    static void on_read(GObject* source, GAsyncResult* result, gpointer data);

    GObjectPtr<GSocketService> m_service;
    std::string m_reply;
    int m_port = 0;
    int m_requests = 0;
    std::set<Connection*> m_connections; // each owned by its one read in flight
};

// --- folders -----------------------------------------------------------------

// A tiny tmpfs mounted over `folder` for as long as this lives, where the
// test may mount (as root); mounted() says whether it could.
class TinyFilesystem {
public:
    TinyFilesystem(std::string folder, const char* size);
    ~TinyFilesystem();
    TinyFilesystem(const TinyFilesystem&) = delete;
    TinyFilesystem& operator=(const TinyFilesystem&) = delete;
    bool mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

// --- the window ----------------------------------------------------------------

// A key press and release queued on the display, as the keyboard would queue
// them: they reach the window only when the main loop next runs.
void queue_key(Gtk::Window& window, guint keyval);

// Text shortened for a failure message, at a character boundary.
std::string shortened(const std::string& text, std::size_t limit = 160);

class WindowOnEngine : public EngineWindowTest {
protected:
    void before_start() override;
    void SetUp() override;
    void TearDown() override;

    // The engine may report a title just after the document is complete.
    bool wait_for_caption(const std::string& title, std::chrono::milliseconds timeout = 10s);
    std::string page_text();

    // The window says "就绪" after a new document, and the engine has stopped.
    // The Address box and the caption follow on the loop's next turn.
    bool settled_after(int completed_before, std::chrono::milliseconds timeout = 20s);
    bool enter_and_settle(const std::string& text, std::chrono::milliseconds timeout = 20s);
    // How long a key pressed in the Address box takes to reach it, from the
    // moment the keyboard queues it; gives up after five seconds. The key is
    // Backspace at the end of the text (a box may be too full to take one
    // more character), a letter in an empty box.
    std::chrono::milliseconds typing_delay();

    // Dialogs in sight: windows that have appeared since the test began
    // (menus and tooltips aside), and dialogs the engine draws over the page.
    int dialogs_in_sight();

    std::vector<std::string> events; // "navigate ADDRESS" and "complete ADDRESS", in order
    int completed = 0;

private:
    bool is_engine_window(Gtk::Window* w);

    std::set<GtkWindow*> m_toplevels_before;
};

} // namespace vesko::test

/*
 * Fixtures for failure cases. RawSocketServer is a loopback listener that counts complete request
 * heads. It answers each with one fixed reply and hangs up, or, with an empty reply, keeps reading
 * and stays silent. TinyFilesystem mounts a small tmpfs over a folder when running as root.
 * WindowOnEngine records navigation and completion events, prints the last of them when a test
 * fails, and offers waits on the status bar, caption and page. Server connections are heap objects
 * passed from read to read, and the server keeps a set of live ones so its destructor can detach
 * and cancel them.
 */
#include "tests/support/reliability_window.h"

#include "tests/support/pane_probe.h"

#include <glib/gstdio.h>
#include <gtkmm/container.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

namespace vesko::test {

// --- servers that misbehave --------------------------------------------------

struct RawSocketServer::Connection {
    Connection(RawSocketServer* owner, GSocketConnection* accepted)
        : server(owner),
          connection(GObjectPtr<GSocketConnection>::retain(accepted)),
          cancellable(GObjectPtr<GCancellable>::adopt(g_cancellable_new()))
    {
    }
    // Cleared by the server's destructor; a read that returns afterwards only frees the
    // connection.
    RawSocketServer* server;
    GObjectPtr<GSocketConnection> connection;
    // Cancelled by the server's destructor to make a pending read return.
    GObjectPtr<GCancellable> cancellable;
    // Gathers one request head, then is cleared, so each request on a kept connection is counted
    // anew.
    std::string received;
    char buffer[4096] = {};
    // Closed here, so every path that frees a connection also hangs up, including after a reply.
    ~Connection() { g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr); }
};

RawSocketServer::RawSocketServer(std::string reply)
    : m_service(GObjectPtr<GSocketService>::adopt(g_socket_service_new())), m_reply(std::move(reply))
{
    const auto loopback = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_from_string("127.0.0.1"));
    const auto address = GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(loopback.get(), 0));
    GSocketAddress* bound = nullptr;
    g_socket_listener_add_address(G_SOCKET_LISTENER(m_service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                  G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr);
    // Adopted so the bound address is released at the end of the if; the port stays 0 if binding
    // failed.
    if (const auto owned_bound = GObjectPtr<GSocketAddress>::adopt(bound))
        m_port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_signal_connect(m_service.get(), "incoming", G_CALLBACK(&RawSocketServer::on_incoming), this);
    g_socket_service_start(m_service.get());
}

RawSocketServer::~RawSocketServer()
{
    // Handler, service and listener go first so no new connection reaches this server.
    g_signal_handlers_disconnect_by_data(m_service.get(), this);
    g_socket_service_stop(m_service.get());
    g_socket_listener_close(G_SOCKET_LISTENER(m_service.get()));
    // Each connection goes when its read, cancelled here, comes back.
    for (Connection* c : m_connections) {
        // Cleared before cancelling, since the cancelled read's callback runs later from the main
        // loop, after this object is gone.
        c->server = nullptr;
        g_cancellable_cancel(c->cancellable.get());
    }
}

gboolean RawSocketServer::on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self)
{
    auto* server = static_cast<RawSocketServer*>(self);
    // Registered before the first read so the destructor can reach it.
    auto c = std::make_unique<Connection>(server, connection);
    server->m_connections.insert(c.get());
    read_more(std::move(c));
    return TRUE;
}

void RawSocketServer::read_more(std::unique_ptr<Connection> c)
{
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(c->connection.get()));
    // on_read takes the connection back.
    Connection* handed = c.release();
    // The raw pointer is the callback data; the cancellable lets the destructor end the wait.
    g_input_stream_read_async(in, handed->buffer, sizeof handed->buffer, G_PRIORITY_DEFAULT,
                              handed->cancellable.get(), &RawSocketServer::on_read, handed);
}

void RawSocketServer::on_read(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Connection> c(static_cast<Connection*>(data));
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    // Null once the server has been destroyed.
    RawSocketServer* server = c->server;
    // End of stream, error or cancellation: the return frees and closes the connection. It is
    // removed from the set only while the server exists.
    if (!server || n <= 0) {
        if (server)
            server->m_connections.erase(c.get());
        return;
    }
    c->received.append(c->buffer, static_cast<std::size_t>(n));
    if (c->received.find("\r\n\r\n") == std::string::npos) {
        read_more(std::move(c)); // the request is not all there yet
        return;
    }
    // Counts complete heads only; a body after the blank line is not waited for.
    ++server->m_requests;
    c->received.clear();
    // An empty reply keeps the client waiting on an open connection until it gives up.
    if (server->m_reply.empty()) {
        read_more(std::move(c)); // listens on, says nothing
        return;
    }
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(c->connection.get()));
    // A blocking write with errors ignored. The return then frees c, which closes the connection.
    g_output_stream_write_all(out, server->m_reply.data(), server->m_reply.size(), nullptr, nullptr, nullptr);
    server->m_connections.erase(c.get()); // and hangs up
}

// --- folders -----------------------------------------------------------------

TinyFilesystem::TinyFilesystem(std::string folder, const char* size) : m_folder(std::move(folder))
{
    const std::string options = std::string("size=") + size;
    // Mounts only with effective uid 0; otherwise m_mounted is false and the folder stays a plain
    // folder. Example: size "64k" gives the options "size=64k".
    m_mounted = geteuid() == 0 && mount("vesko-test", m_folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

TinyFilesystem::~TinyFilesystem()
{
    if (m_mounted)
        umount2(m_folder.c_str(), MNT_DETACH);
}

// --- the window ----------------------------------------------------------------

void queue_key(Gtk::Window& window, guint keyval)
{
    send_key(window, keyval, static_cast<GdkModifierType>(0), true);
}

std::string shortened(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // Backs up over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a character start.
    // Example: "ab€" (5 bytes) with limit 4 backs up to 2, giving "ab…(5 bytes)".
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return text.substr(0, limit) + "…(" + std::to_string(text.size()) + " bytes)";
}

void WindowOnEngine::before_start()
{
    // After the window's own handlers, so that each entry sees what the
    // window has just shown.
    pane().signal_before_navigate().connect([this] { events.push_back("navigate " + pane().url()); });
    pane().signal_document_complete().connect([this] {
        events.push_back("complete " + pane().url());
        // Counts every document completion; settled_after compares it with a count taken before
        // acting.
        ++completed;
    });
}

void WindowOnEngine::SetUp()
{
    EngineWindowTest::SetUp();
    // Toplevels open before the test, so dialogs_in_sight counts only new ones.
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
        m_toplevels_before.insert(w->gobj());
}

void WindowOnEngine::TearDown()
{
    if (HasFailure()) {
        // At most the last 40 events, each shortened.
        const std::size_t from = events.size() > 40 ? events.size() - 40 : 0;
        for (std::size_t i = from; i < events.size(); ++i)
            std::cerr << "  event: " << shortened(events[i]) << "\n";
        std::cerr << "  status bar: " << shortened(message()) << "\n  caption: " << shortened(caption()) << "\n";
    }
    EngineWindowTest::TearDown();
}

bool WindowOnEngine::wait_for_caption(const std::string& title, std::chrono::milliseconds timeout)
{
    return wait_until([&] { return caption() == title; }, timeout);
}

std::string WindowOnEngine::page_text()
{
    // An empty string on failure or timeout, which looks the same as an empty page.
    return probe::evaluate(pane(), "document.body ? document.body.innerText : ''", 5s).value_or("");
}

bool WindowOnEngine::settled_after(int completed_before, std::chrono::milliseconds timeout)
{
    const bool settled = wait_until(
        [&] { return completed > completed_before && message() == "就绪" && !probe::is_loading(pane()); }, timeout);
    flush_events();
    return settled;
}

bool WindowOnEngine::enter_and_settle(const std::string& text, std::chrono::milliseconds timeout)
{
    // Taken before typing, so the completion caused by this entry counts.
    const int before = completed;
    type_and_enter(text);
    return settled_after(before, timeout);
}

std::chrono::milliseconds WindowOnEngine::typing_delay()
{
    Gtk::Entry& box = window->address_box();
    if (!box.has_focus())
        box.grab_focus();
    // Collapses the selection and moves the caret to the end, so the key appends or deletes one
    // character rather than replacing a selection.
    box.select_region(0, 0);
    box.set_position(-1);
    const Glib::ustring before = box.get_text();
    const auto start = std::chrono::steady_clock::now();
    // Queued, so the time includes the main loop's delay before the key reaches the box. 'z' is
    // used when the box is empty, since Backspace would change nothing there.
    queue_key(*window, before.empty() ? GDK_KEY_z : GDK_KEY_BackSpace);
    wait_until([&] { return box.get_text() != before; }, 5s);
    // Up to 5 s or more when the text never changes.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

int WindowOnEngine::dialogs_in_sight()
{
    int count = 0;
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        // Counts new, visible, normal toplevels that are not among the engine's own separate
        // windows.
        if (!m_toplevels_before.count(w->gobj()) && w->get_visible() &&
            gtk_window_get_window_type(w->gobj()) == GTK_WINDOW_TOPLEVEL && !is_engine_window(w))
            ++count;
    }
    // Also counts each visible child of the pane's widget, internal children included, so overlays
    // shown over the page count too.
    gtk_container_forall(
        GTK_CONTAINER(pane().widget().gobj()),
        [](GtkWidget* child, gpointer n) {
            if (gtk_widget_get_visible(child))
                ++*static_cast<int*>(n);
        },
        &count);
    return count;
}

bool WindowOnEngine::is_engine_window(Gtk::Window* w)
{
    // A linear scan of the engine's separate windows, compared by pointer.
    for (std::size_t i = 0; i < engine->separate_window_count(); ++i) {
        if (engine->separate_window(i) == w)
            return true;
    }
    return false;
}

} // namespace vesko::test

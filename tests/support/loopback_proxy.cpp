#include "tests/support/loopback_proxy.h"

#include "browser/gobject_ptr.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

namespace vesko::test {

// One client connection, owned by the read or connect in flight, then by the
// splice that joins it to the server.
struct LoopbackProxy::Tunnel {
    // Each tunnel appends its first request line here, in the order the heads complete.
    std::shared_ptr<std::vector<std::string>> requests;
    // Keyed by "host:port", with the default port already added when the request named none.
    std::shared_ptr<std::map<std::string, int>> routes;
    GObjectPtr<GSocketConnection> client;
    GObjectPtr<GSocketConnection> server;
    // Bytes read so far. For plain HTTP the whole of it, including any body bytes read past the
    // blank line, is what reaches the server first.
    std::string head;
    bool is_connect = false;
    char buffer[4096];

    // Passes this as the callback data, so ownership of the tunnel moves to on_read until it runs.
    void read_more() { g_input_stream_read_async(input(client), buffer, sizeof buffer, G_PRIORITY_DEFAULT, nullptr, on_read, this); }

    static GInputStream* input(const GObjectPtr<GSocketConnection>& c) { return g_io_stream_get_input_stream(G_IO_STREAM(c.get())); }
    static GOutputStream* output(const GObjectPtr<GSocketConnection>& c) { return g_io_stream_get_output_stream(G_IO_STREAM(c.get())); }

    static void on_read(GObject* source, GAsyncResult* result, gpointer data)
    {
        // Takes ownership back. On error or end of stream (n <= 0) the return frees the tunnel and
        // its client reference.
        std::unique_ptr<Tunnel> tunnel(static_cast<Tunnel*>(data));
        const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
        if (n <= 0)
            return;
        tunnel->head.append(tunnel->buffer, static_cast<std::size_t>(n));
        if (tunnel->head.find("\r\n\r\n") == std::string::npos) {
            tunnel.release()->read_more();
            return;
        }
        tunnel.release()->connect_upstream();
    }

    // "CONNECT host:port ..." or "GET http://host:port/path ...": the port is
    // all that matters, every host being this machine.
    void connect_upstream()
    {
        const std::string line = head.substr(0, head.find("\r\n"));
        requests->push_back(line);
        is_connect = line.rfind("CONNECT ", 0) == 0;
        std::string target = line.substr(line.find(' ') + 1);
        target = target.substr(0, target.find(' '));
        if (!is_connect)
            target = target.substr(target.find("://") + 3);
        target = target.substr(0, target.find('/'));
        if (target.find(':') == std::string::npos)
            target += is_connect ? ":443" : ":80";
        // atoi of the text after the last colon; text that is not a number gives 0, which is
        // treated like a route to 0.
        int port = std::atoi(target.c_str() + target.rfind(':') + 1);
        // A route overrides the request's own port, so a test can map "secure.test:443" to a
        // server's random port.
        if (const auto route = routes->find(target); route != routes->end())
            port = route->second;
        if (port == 0) {
            answer_unreachable();
            // No callback holds the tunnel, so it frees itself here.
            delete this;
            return;
        }
        GObjectPtr<GSocketClient> connector = GObjectPtr<GSocketClient>::adopt(g_socket_client_new());
        // Ownership of the tunnel passes to on_connected.
        g_socket_client_connect_to_host_async(connector.get(), "127.0.0.1", static_cast<guint16>(port), nullptr,
                                              on_connected, this);
    }

    // Hangs up without a word, as a host that refuses the connection leaves
    // the client with nothing (a proxy's own error page would be taken for
    // the site's answer).
    void answer_unreachable() { g_io_stream_close(G_IO_STREAM(client.get()), nullptr, nullptr); }

    static void on_connected(GObject* source, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<Tunnel> tunnel(static_cast<Tunnel*>(data));
        // Null when nothing listens on the port; the client is then closed and the tunnel freed on
        // return.
        GSocketConnection* server = g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(source), result, nullptr);
        if (!server) {
            tunnel->answer_unreachable();
            return;
        }
        tunnel->server = GObjectPtr<GSocketConnection>::adopt(server);
        if (tunnel->is_connect) {
            // sizeof counts the terminating NUL, hence the - 1 when writing.
            static constexpr char established[] = "HTTP/1.1 200 Connection established\r\n\r\n";
            // A blocking write made before the splice, so the reply reaches the client ahead of
            // any tunnelled bytes. Failures are ignored.
            g_output_stream_write_all(output(tunnel->client), established, sizeof established - 1, nullptr, nullptr,
                                      nullptr);
        } else {
            // The absolute-form request goes on unchanged; the splice then carries whatever
            // follows in both directions.
            g_output_stream_write_all(output(tunnel->server), tunnel->head.data(), tunnel->head.size(), nullptr,
                                      nullptr, nullptr);
        }
        // Copies both ways until one side ends; both flags close both streams at that point.
        g_io_stream_splice_async(G_IO_STREAM(tunnel->client.get()), G_IO_STREAM(server),
                                 static_cast<GIOStreamSpliceFlags>(G_IO_STREAM_SPLICE_CLOSE_STREAM1 |
                                                                   G_IO_STREAM_SPLICE_CLOSE_STREAM2),
                                 G_PRIORITY_DEFAULT, nullptr, on_spliced, tunnel.get());
        // Released only after get() is passed, so ownership now rests with on_spliced.
        tunnel.release();
    }

    static void on_spliced(GObject*, GAsyncResult* result, gpointer data)
    {
        // Runs once both directions are done or have failed; freeing the tunnel drops both
        // connection references.
        std::unique_ptr<Tunnel> tunnel(static_cast<Tunnel*>(data));
        g_io_stream_splice_finish(result, nullptr);
    }
};

LoopbackProxy::LoopbackProxy()
{
    m_service = g_socket_service_new();
    GObjectPtr<GInetAddress> loopback = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_from_string("127.0.0.1"));
    GObjectPtr<GSocketAddress> address =
        GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(loopback.get(), 0));
    GSocketAddress* bound = nullptr;
    g_socket_listener_add_address(G_SOCKET_LISTENER(m_service), address.get(), G_SOCKET_TYPE_STREAM,
                                  G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr);
    if (bound) {
        m_port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        g_object_unref(bound);
    }
    g_signal_connect(m_service, "incoming", G_CALLBACK(&LoopbackProxy::on_incoming), this);
    g_socket_service_start(m_service);
}

LoopbackProxy::~LoopbackProxy()
{
    // Disconnected first so no new tunnel reads this proxy after it is gone. Existing tunnels hold
    // only the shared_ptrs.
    g_signal_handlers_disconnect_by_data(m_service, this);
    g_socket_service_stop(m_service);
    g_socket_listener_close(G_SOCKET_LISTENER(m_service));
    g_object_unref(m_service);
}

std::string LoopbackProxy::address() const
{
    // The form use_proxy expects for a proxy URI.
    return "http://127.0.0.1:" + std::to_string(m_port);
}

int LoopbackProxy::on_incoming(GSocketService*, void* connection, void*, void* self)
{
    auto* proxy = static_cast<LoopbackProxy*>(self);
    // The tunnel takes its own reference to the connection, since the service's reference ends
    // with the signal.
    auto* tunnel = new Tunnel{proxy->m_requests, proxy->m_routes,
                              GObjectPtr<GSocketConnection>::retain(G_SOCKET_CONNECTION(connection)), {}, {}, false, {}};
    tunnel->read_more();
    // TRUE tells the service the connection was handled.
    return TRUE;
}

} // namespace vesko::test

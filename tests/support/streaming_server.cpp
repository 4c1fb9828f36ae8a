/*
 * Serves HTTP answers over plain GIO sockets, releasing each body piece by piece as the test asks.
 * on_incoming gathers a new connection's bytes until the blank line that ends the headers, then
 * answer() takes the path from the request line, counts it, and queues either a 404 that closes at
 * once or the route's 200 headers. The answer's Stream is stored in m_streams under its path, so
 * send() and close() append to that Stream's queue. write_next drains the queue one write at a
 * time and closes only once the queue is empty with close_when_sent set. All of it runs from
 * callbacks on the default main context.
 */
#include "tests/support/streaming_server.h"

#include <stdexcept>

namespace vesko::test {

namespace {

// Bytes asked for in each read of a request; a longer request is gathered over several reads.
constexpr std::size_t read_size = 4096;

} // namespace

// One connection: what is still to be written, in order.
struct StreamingServer::Stream {
    // Holds a reference of its own, taken in answer() and dropped in the destructor.
    GSocketConnection* connection = nullptr;
    std::deque<std::string> queue;
    // True while one write is outstanding, so two parts never go out over each other.
    bool writing = false;
    // Set by close() or by a 404: close the connection once the queue has drained.
    bool close_when_sent = false;
    // Set once write_next has closed the connection, so neither it nor the destructor closes it
    // again.
    bool closed = false;

    // Runs when the last shared_ptr goes, either the map's entry or a write's held copy, and
    // closes the connection if nothing did.
    ~Stream()
    {
        if (!closed)
            g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        g_object_unref(connection);
    }

    GOutputStream* output() { return g_io_stream_get_output_stream(G_IO_STREAM(connection)); }

    // Keeps itself alive while a write is under way.
    static void write_next(const std::shared_ptr<Stream>& self)
    {
        // A call made during a write returns at once; the write's callback calls again, so the
        // queued parts leave in order.
        if (self->writing || self->closed)
            return;
        if (self->queue.empty()) {
            if (self->close_when_sent) {
                self->closed = true;
                g_io_stream_close(G_IO_STREAM(self->connection), nullptr, nullptr);
            }
            return;
        }
        self->writing = true;
        // This heap copy is the callback's data and keeps the Stream alive even if m_streams lets
        // go of it; the callback frees it.
        auto* held = new std::shared_ptr<Stream>(self);
        // The bytes stay valid during the write: send() only pushes at the back, which leaves
        // references to a deque's elements valid, and the front is popped only in the callback.
        const std::string& part = self->queue.front();
        g_output_stream_write_all_async(
            self->output(), part.data(), part.size(), G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<Stream>> stream(static_cast<std::shared_ptr<Stream>*>(data));
                const bool written = g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr);
                (*stream)->writing = false;
                (*stream)->queue.pop_front();
                // A failed write throws away the remaining parts; the next write_next then closes
                // if close_when_sent is set, or else does nothing.
                if (!written)
                    (*stream)->queue.clear(); // the other end has gone
                write_next(*stream);
            },
            held);
    }
};

StreamingServer::StreamingServer()
{
    m_service = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* effective = nullptr;
    GError* error = nullptr;
    // The address asks for port 0, so the system picks one; `effective` comes back with the
    // address actually bound, and its port is the one url() reports.
    const bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(m_service), address, G_SOCKET_TYPE_STREAM,
                                                         G_SOCKET_PROTOCOL_TCP, nullptr, &effective, &error);
    g_object_unref(address);
    g_object_unref(loopback);
    // The addresses are already released, so only the error needs freeing before the throw.
    if (!listening) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("streaming server: " + message);
    }
    m_port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
    g_object_unref(effective);
    // `this` is the handler's data, which lets the destructor disconnect exactly this handler.
    g_signal_connect(m_service, "incoming", G_CALLBACK(&StreamingServer::on_incoming), this);
    g_socket_service_start(m_service);
}

StreamingServer::~StreamingServer()
{
    // Stopping first and disconnecting next means no incoming connection can reach a server that
    // is being destroyed.
    g_socket_service_stop(m_service);
    g_signal_handlers_disconnect_by_data(m_service, this);
    g_socket_listener_close(G_SOCKET_LISTENER(m_service));
    g_object_unref(m_service);
}

std::string StreamingServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void StreamingServer::add(const std::string& path, const std::string& content_type, std::optional<std::size_t> length,
                          const std::string& extra_header)
{
    m_routes[path] = Route{content_type, length, extra_header};
}

bool StreamingServer::requested(const std::string& path) const
{
    // Becomes true when answer() stores the path's Stream, which happens as the headers are
    // queued; a path answered with 404 never counts.
    return m_streams.count(path) != 0;
}

void StreamingServer::send(const std::string& path, const std::string& bytes)
{
    // at() throws std::out_of_range when no request for the path has been answered yet.
    const std::shared_ptr<Stream>& stream = m_streams.at(path);
    stream->queue.push_back(bytes);
    Stream::write_next(stream);
}

void StreamingServer::close(const std::string& path)
{
    const std::shared_ptr<Stream>& stream = m_streams.at(path);
    // With nothing queued and no write under way, this closes at once; otherwise the close waits
    // until the last queued part has been written.
    stream->close_when_sent = true;
    Stream::write_next(stream);
}

gboolean StreamingServer::on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self)
{
    struct Reading {
        StreamingServer* server;
        GSocketConnection* connection;
        std::string request;
        char buffer[read_size];
    };
    // The connection gets its own reference so it outlives the signal; on_read releases it and
    // frees the Reading.
    auto* reading = new Reading{static_cast<StreamingServer*>(self),
                                G_SOCKET_CONNECTION(g_object_ref(connection)), {}, {}};
    // Reads until the end of the request's headers, then answers.
    static GAsyncReadyCallback on_read = [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reading*>(data);
        const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
        if (n > 0)
            r->request.append(r->buffer, static_cast<std::size_t>(n));
        // Reads go on while bytes arrive and no "\r\n\r\n" has been seen; n of 0 (the peer closed)
        // or below 0 (an error) ends the reading.
        if (n > 0 && r->request.find("\r\n\r\n") == std::string::npos) {
            g_input_stream_read_async(G_INPUT_STREAM(source), r->buffer, read_size, G_PRIORITY_DEFAULT, nullptr,
                                      on_read, r);
            return;
        }
        // A request cut short before its blank line gets no answer.
        if (n > 0)
            r->server->answer(r->connection, r->request);
        g_object_unref(r->connection);
        delete r;
    };
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection)), reading->buffer, read_size,
                              G_PRIORITY_DEFAULT, nullptr, on_read, reading);
    // TRUE tells the service the connection is taken, so no other handler runs for it.
    return TRUE;
}

void StreamingServer::answer(GSocketConnection* connection, const std::string& request)
{
    // "GET /path HTTP/1.1"
    const std::size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    auto stream = std::make_shared<Stream>();
    stream->connection = G_SOCKET_CONNECTION(g_object_ref(connection));
    // Every request is counted, including those answered with 404.
    ++m_requests[path];
    auto route = m_routes.find(path);
    if (route == m_routes.end()) {
        stream->queue.push_back("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        stream->close_when_sent = true;
        Stream::write_next(stream);
        return;
    }
    std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: " + route->second.content_type +
                          "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    // With no length, the body ends only when close() ends the connection.
    if (route->second.length)
        headers += "Content-Length: " + std::to_string(*route->second.length) + "\r\n";
    if (!route->second.extra_header.empty())
        headers += route->second.extra_header + "\r\n";
    stream->queue.push_back(headers + "\r\n");
    // Replaces the entry for an earlier request on the same path, so later send() and close()
    // calls go to this answer.
    m_streams[path] = stream;
    Stream::write_next(stream);
}

} // namespace vesko::test

#pragma once

// An HTTP server on 127.0.0.1 whose answers the test sends piece by piece:
// the headers as soon as the request comes, then each part of the body when
// the test says so, then the end of the connection, whether or not the body
// was whole. It runs on the default main context, so tests must run the loop.

#include <gio/gio.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vesko::test {

class StreamingServer {
public:
    StreamingServer();
    ~StreamingServer();
    StreamingServer(const StreamingServer&) = delete;
    StreamingServer& operator=(const StreamingServer&) = delete;

    // "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path) const;

    // How `path` is answered: its type, its length when the answer tells it,
    // and more headers as whole lines ("Content-Disposition: attachment").
    void add(const std::string& path, const std::string& content_type, std::optional<std::size_t> length,
             const std::string& extra_header = {});

    // The request for `path` has come and its headers have gone out.
    bool requested(const std::string& path) const;
    // How many requests for `path` have come; send() and close() go to the
    // last one's answer.
    int request_count(const std::string& path) const
    {
        const auto it = m_requests.find(path);
        return it == m_requests.end() ? 0 : it->second;
    }
    // Sends a part of the body of `path`'s answer, after the parts before it.
    void send(const std::string& path, const std::string& bytes);
    // Ends the connection once what was sent has gone: the end of a body of
    // unknown length, or a hang-up in the middle of one whose length was told.
    void close(const std::string& path);

    struct Stream;

private:
    static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer self);
    void answer(GSocketConnection* connection, const std::string& request);

    struct Route {
        std::string content_type;
        std::optional<std::size_t> length;
        std::string extra_header;
    };

    GSocketService* m_service = nullptr;
    int m_port = 0;
    std::map<std::string, Route> m_routes;
    std::map<std::string, std::shared_ptr<Stream>> m_streams;
    std::map<std::string, int> m_requests;
};

} // namespace vesko::test

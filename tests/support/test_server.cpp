/*
 * Runs a libsoup server on loopback that answers each path from a table of Responses and records
 * every request's path, method and headers for the test to inspect. handle() runs for each
 * request: it logs the request, looks up its route, fills in the status, headers and body, and for
 * a Response with a delay it pauses the message and unpauses it from a main-loop timeout.
 * m_requests and m_request_headers grow together, one entry per request, so the same index gives a
 * path and its headers. Pending timeouts are listed so that the destructor can cancel them.
 */
#include "tests/support/test_server.h"

#include <libsoup/soup.h>

#include <stdexcept>

namespace vesko::test {

TestServer::TestServer(const std::string& pem)
{
    GError* error = nullptr;
    // An empty pem means plain HTTP; otherwise the certificate and key parsed from pem make the
    // server speak TLS.
    if (pem.empty()) {
        m_server = soup_server_new(nullptr, nullptr);
        m_scheme = "http";
    } else {
        GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
        if (!certificate) {
            std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("test certificate: " + message);
        }
        m_server = soup_server_new("tls-certificate", certificate, nullptr);
        g_object_unref(certificate);
        m_scheme = "https";
    }
    soup_server_add_handler(m_server, nullptr, reinterpret_cast<SoupServerCallback>(&TestServer::on_request), this,
                            nullptr);
    auto options = static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                        (pem.empty() ? 0 : SOUP_SERVER_LISTEN_HTTPS));
    // Loopback only, on a port the system picks.
    if (!soup_server_listen_local(m_server, 0, options, &error)) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("test server: " + message);
    }
    // Once the server is listening, its URI carries the port the system chose; only the first URI
    // is read.
    GSList* uris = soup_server_get_uris(m_server);
    m_port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

TestServer::~TestServer()
{
    // Removing a timeout runs its destroy callback, which releases the message and frees the
    // Pending; timeouts that already fired have erased their own ids.
    for (unsigned id : m_pending_timeouts)
        g_source_remove(id);
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
}

void TestServer::add(const std::string& path, Response response)
{
    m_routes[path] = std::move(response);
}

std::string TestServer::url(const std::string& path) const
{
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

int TestServer::request_count(const std::string& path) const
{
    int n = 0;
    for (const std::string& p : m_requests)
        n += p == path ? 1 : 0;
    return n;
}

std::string TestServer::last_request_header(const std::string& path, const std::string& name) const
{
    // Walks back from the newest request, so the first match is the last request; an unseen path
    // or an absent header gives "".
    for (std::size_t i = m_requests.size(); i-- > 0;) {
        if (m_requests[i] != path)
            continue;
        // Lookup is by the exact spelling libsoup gave the header name.
        auto it = m_request_headers[i].find(name);
        return it == m_request_headers[i].end() ? std::string() : it->second;
    }
    return {};
}

void TestServer::on_request(SoupServer*, SoupServerMessage* message, const char* path, void*, void* self)
{
    // A null path is recorded as "", which matches no route unless one is added for "".
    static_cast<TestServer*>(self)->handle(message, path ? path : "");
}

void TestServer::handle(SoupServerMessage* message, const std::string& path)
{
    m_requests.push_back(path);
    // A POST is also recorded in m_requests, so post_count never exceeds request_count.
    if (g_strcmp0(soup_server_message_get_method(message), SOUP_METHOD_POST) == 0)
        m_posts.push_back(path);
    // One map per request, even one that then gets a 404, keeps this vector aligned with
    // m_requests; a repeated header keeps its last value.
    std::map<std::string, std::string>& seen = m_request_headers.emplace_back();
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        [](const char* name, const char* value, gpointer headers) {
            (*static_cast<std::map<std::string, std::string>*>(headers))[name] = value;
        },
        &seen);
    auto it = m_routes.find(path);
    if (it == m_routes.end()) {
        soup_server_message_set_status(message, 404, nullptr);
        soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, "not found", 9);
        return;
    }
    const Response& r = it->second;
    soup_server_message_set_status(message, static_cast<guint>(r.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    // Set before the Response's own headers, so a Cache-Control header there replaces this one.
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    for (const auto& [name, value] : r.headers)
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    // Copied, so the Response in the table may change after the request without affecting this
    // answer.
    soup_server_message_set_response(message, r.content_type.c_str(), SOUP_MEMORY_COPY, r.body.data(), r.body.size());
    if (r.delay.count() > 0) {
        // libsoup holds back the paused answer until it is unpaused.
        soup_server_message_pause(message);
        struct Pending {
            TestServer* server;
            SoupServerMessage* message;
            unsigned id;
        };
        // The message gets an extra reference so it outlives the wait; the destroy callback
        // releases it and frees this, whether the timeout fired or was removed.
        auto* pending = new Pending{this, SOUP_SERVER_MESSAGE(g_object_ref(message)), 0};
        pending->id = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(r.delay.count()),
            [](gpointer data) -> gboolean {
                auto* p = static_cast<Pending*>(data);
                // The id is erased before the source ends, so the destructor never removes a
                // source that is gone.
                std::erase(p->server->m_pending_timeouts, p->id);
                soup_server_message_unpause(p->message);
                return G_SOURCE_REMOVE;
            },
            pending,
            [](gpointer data) {
                auto* p = static_cast<Pending*>(data);
                g_object_unref(p->message);
                delete p;
            });
        // The timeout runs on this thread's main loop, so it cannot fire before its id is recorded
        // here.
        m_pending_timeouts.push_back(pending->id);
    }
}

} // namespace vesko::test

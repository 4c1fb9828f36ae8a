#pragma once

// An HTTP proxy on 127.0.0.1 that takes every host name to 127.0.0.1: a test
// sets it on its own engine and reaches its loopback servers under made-up
// host names, without touching the system's resolver or files. CONNECT
// tunnels for https; absolute-form requests for http go on as they are.

#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _GSocketService GSocketService;

namespace vesko::test {

class LoopbackProxy {
public:
    LoopbackProxy();
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    // Requests for "host:port" go to this port of 127.0.0.1, or, with 0, are
    // hung up on, as a host that refuses the connection. Other requests go to
    // their own port of 127.0.0.1.
    void route(const std::string& host_and_port, int local_port) { (*m_routes)[host_and_port] = local_port; }

    // "http://127.0.0.1:PORT".
    std::string address() const;
    // The first line of every request, in order ("CONNECT secure.test:443 HTTP/1.1").
    const std::vector<std::string>& requests() const { return *m_requests; }

    struct Tunnel;

private:
    static int on_incoming(GSocketService*, void* connection, void*, void* self);

    GSocketService* m_service = nullptr;
    int m_port = 0;
    // Shared with the tunnels, which may outlive the proxy.
    std::shared_ptr<std::vector<std::string>> m_requests = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::map<std::string, int>> m_routes = std::make_shared<std::map<std::string, int>>();
};

} // namespace vesko::test

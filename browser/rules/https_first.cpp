/*
 * Remembers each https address tried in place of a typed http one, keyed by its comparable form so
 * that the address the engine reports later still matches. A try ends once, through fall_back,
 * which hands back the http address, or through end.
 */
#include "browser/rules/https_first.h"

#include "browser/gobject_ptr.h"

#include <glib.h>

#include <memory>

namespace vesko {

// Text that does not parse, or has no host, is returned as it is and so matches only itself. If
// the IDNA conversion fails, the raw host is lowered instead.
std::string comparable_address(const std::string& address)
{
    const GUriPtr uri(g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr));
    if (!uri || !g_uri_get_host(uri.get()))
        return address;
    const GCharPtr scheme(g_ascii_strdown(g_uri_get_scheme(uri.get()), -1));
    const GCharPtr ascii(g_hostname_to_ascii(g_uri_get_host(uri.get())));
    const GCharPtr host(g_ascii_strdown(ascii ? ascii.get() : g_uri_get_host(uri.get()), -1));
    const char* path = g_uri_get_path(uri.get());
    const GCharPtr joined(g_uri_join(G_URI_FLAGS_ENCODED, scheme.get(), g_uri_get_userinfo(uri.get()), host.get(),
                                    g_uri_get_port(uri.get()), *path ? path : "/", g_uri_get_query(uri.get()),
                                    g_uri_get_fragment(uri.get())));
    return joined.get();
}

void HttpsFirstTries::add(const std::string& https_address, const std::string& http_address)
{
    m_tries[comparable_address(https_address)] = http_address;
}

// Erasing the entry means a second failure of the same address gives nullopt.
std::optional<std::string> HttpsFirstTries::fall_back(const std::string& address)
{
    const auto it = m_tries.find(comparable_address(address));
    if (it == m_tries.end())
        return std::nullopt;
    std::string http = std::move(it->second);
    m_tries.erase(it);
    return http;
}

void HttpsFirstTries::end(const std::string& address)
{
    m_tries.erase(comparable_address(address));
}

} // namespace vesko

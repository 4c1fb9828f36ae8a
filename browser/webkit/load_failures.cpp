/*
 * Sorts a failed load's GError into a LoadFailure: first by error domain and code, then, for what
 * those do not settle, by words in the error's message. Anything left over is LoadFailure::Other.
 */
#include "browser/webkit/load_failures.h"

#include "browser/gobject_ptr.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace vesko {

namespace {

// Codes without an entry give no answer, so the caller goes on to the later checks rather than
// settling on Other; G_IO_ERROR_FAILED, for one, ends up with the message checks.
std::optional<LoadFailure> io_failure(int code)
{
    switch (code) {
    case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::ConnectionRefused;
    case G_IO_ERROR_TIMED_OUT: return LoadFailure::TimedOut;
    case G_IO_ERROR_HOST_NOT_FOUND: return LoadFailure::HostNotFound;
    case G_IO_ERROR_PARTIAL_INPUT:
    case G_IO_ERROR_CONNECTION_CLOSED: // also a broken pipe
        return LoadFailure::ConnectionLost;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_HOST_UNREACHABLE:
        return LoadFailure::NetworkUnreachable;
    case G_IO_ERROR_NOT_FOUND: return LoadFailure::FileNotFound;
    case G_IO_ERROR_PERMISSION_DENIED: return LoadFailure::AccessDenied;
    default: return std::nullopt;
    }
}

} // namespace

LoadFailure classify_load_failure(const GError* error)
{
    // Any resolver error counts as an unknown host, whatever its code.
    if (error->domain == G_RESOLVER_ERROR)
        return LoadFailure::HostNotFound;
    if (error->domain == G_IO_ERROR) {
        if (std::optional<LoadFailure> failure = io_failure(error->code))
            return *failure;
    }
    if (error->domain == G_TLS_ERROR)
        return LoadFailure::Certificate;
    // Only a redirection loop is told apart; every other session error counts as a bad response.
    if (error->domain == SOUP_SESSION_ERROR)
        return error->code == SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS ? LoadFailure::TooManyRedirects
                                                                    : LoadFailure::BadResponse;
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL)
        return LoadFailure::UnsupportedScheme;
    if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT)
        return LoadFailure::ConnectionRefused;
    // The network process reports some failures with codes of its own, or
    // none; its message still tells them apart.
    const std::string message = to_string(error->message);
    // The search is case-sensitive, hence both "resolve" and "Resolving". The order counts: a
    // message with both "resolve" and "refused" counts as an unknown host.
    auto contains = [&](const char* word) { return message.find(word) != std::string::npos; };
    if (contains("resolve") || contains("Resolving") || contains("not known"))
        return LoadFailure::HostNotFound;
    if (contains("refused"))
        return LoadFailure::ConnectionRefused;
    if (contains("timed out") || contains("Timeout"))
        return LoadFailure::TimedOut;
    if (contains("redirection"))
        return LoadFailure::TooManyRedirects;
    if (contains("FTP"))
        return LoadFailure::UnsupportedScheme;
    return LoadFailure::Other;
}

} // namespace vesko

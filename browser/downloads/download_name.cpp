#include "browser/downloads/download_name.h"

#include "browser/gobject_ptr.h"
#include "browser/rules/file_names.h"

#include <webkit2/webkit2.h>

namespace vesko {

namespace {

// The Content-Disposition header's bytes as the engine received them: it
// keeps each header byte as a Latin-1 character and hands the text over as
// UTF-8 (a raw UTF-8 name reaches its headers as mojibake, though not its own
// suggestion). Empty without one.
std::string disposition_bytes(SoupMessageHeaders* headers)
{
    const char* text = soup_message_headers_get_one(headers, "Content-Disposition");
    if (!text)
        return {};
    const GCharPtr bytes(g_convert(text, -1, "ISO-8859-1", "UTF-8", nullptr, nullptr, nullptr));
    return bytes ? bytes.get() : text;
}

} // namespace

// The engine's own suggestion comes from the same header but keeps a name's
// %-escapes; the header is read again for the program's rules to have the
// name as the server gave it. libsoup reads its parameters, a filename*
// (RFC 5987) decoded and taking the place of filename.
std::string proposed_download_name(WebKitDownload* download, const std::string& suggested)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    SoupMessageHeaders* received = response ? webkit_uri_response_get_http_headers(response) : nullptr;
    const std::string bytes = received ? disposition_bytes(received) : std::string();
    if (bytes.empty())
        return suggested;
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Disposition", bytes.c_str());
    GHashTable* parameters = nullptr;
    std::string proposed = suggested;
    if (soup_message_headers_get_content_disposition(headers, nullptr, &parameters)) {
        const auto* name = static_cast<const char*>(g_hash_table_lookup(parameters, "filename"));
        if (name && *name)
            proposed = readable_disposition_name(name);
        g_hash_table_destroy(parameters);
    }
    soup_message_headers_unref(headers);
    return proposed;
}

} // namespace vesko

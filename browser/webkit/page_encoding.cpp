#include "browser/webkit/page_encoding.h"

#include "browser/gobject_ptr.h"
#include "browser/rules/text_encoding.h"

#include <webkit2/webkit2.h>

#include <optional>

namespace vesko {

namespace {

constexpr std::string_view gb18030 = "GB18030";

// A page larger than this is not read beforehand; nobody writes HTML files
// of this size by hand, and reading one would hold up the window.
constexpr gsize largest_judged_file = 16 * 1024 * 1024;

// The bytes of a local file, if it is one and not too large to judge.
std::optional<std::string> local_file_bytes(const std::string& uri)
{
    if (!g_str_has_prefix(uri.c_str(), "file:"))
        return std::nullopt;
    GObjectPtr<GFile> file = GObjectPtr<GFile>::adopt(g_file_new_for_uri(uri.c_str()));
    GObjectPtr<GFileInfo> info = GObjectPtr<GFileInfo>::adopt(
        g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                          G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info || g_file_info_get_file_type(info.get()) != G_FILE_TYPE_REGULAR ||
        static_cast<gsize>(g_file_info_get_size(info.get())) > largest_judged_file)
        return std::nullopt;
    GCharOut contents;
    gsize length = 0;
    if (!g_file_load_contents(file.get(), nullptr, contents.out(), &length, nullptr, nullptr))
        return std::nullopt;
    return std::string(contents.get(), length);
}

} // namespace

// The engine decodes a page in its web process as the bytes arrive, and no
// call lets the program see them before it does; its detector
// (UsesEncodingDetector) runs on one early chunk and, measured on pages from
// a loopback server, read short GBK pages as windows-1252 or UTF-16 and some
// UTF-8 prose as Big5. Reading again in a charset chosen afterwards
// (webkit_web_view_set_custom_charset) reloads the page, sending a form
// again and running its scripts twice. So a page from the network is read
// as GB18030, like the Chinese code page it was most likely written in.
void apply_page_encoding(WebKitSettings* settings)
{
    webkit_settings_set_default_charset(settings, gb18030.data());
}

void choose_page_encoding(WebKitSettings* settings, const std::string& uri)
{
    const std::optional<std::string> bytes = local_file_bytes(uri);
    const std::string_view encoding = bytes ? unlabeled_page_encoding(*bytes) : gb18030;
    if (encoding != webkit_settings_get_default_charset(settings))
        webkit_settings_set_default_charset(settings, encoding.data());
}

} // namespace vesko

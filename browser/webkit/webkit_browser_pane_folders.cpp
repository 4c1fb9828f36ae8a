// A folder of this machine opened in the pane. The engine lists it itself, in
// English with American dates: the pane refuses that listing when it comes
// and shows its own in the failed load's place, under the folder's address,
// as its error page stands in for an address that failed, so that the
// Address box, the caption, the history (Back, Forward and Refresh included)
// and the status bar follow it as any page. Only the page's own listing is
// refused: a frame that opens a folder keeps the engine's.

#include "browser/webkit/webkit_browser_pane.h"

#include "browser/webkit/pane_callbacks.h"
#include "browser/rules/folder_listing.h"

#include <gio/gio.h>

#include <optional>

namespace vesko {

namespace {

// The name is for the entry's own address.
constexpr const char* entry_attributes = G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME
    "," G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_TIME_MODIFIED;

bool is_local_folder(const std::string& address)
{
    if (g_ascii_strncasecmp(address.c_str(), "file:", 5) != 0)
        return false;
    const auto folder = GObjectPtr<GFile>::adopt(g_file_new_for_uri(address.c_str()));
    return g_file_query_file_type(folder.get(), G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY;
}

FolderEntry entry_of(GFileEnumerator* children, GFileInfo* info)
{
    FolderEntry entry;
    entry.name = to_string(g_file_info_get_display_name(info));
    const auto child = GObjectPtr<GFile>::adopt(g_file_enumerator_get_child(children, info));
    entry.address = GCharPtr(g_file_get_uri(child.get())).get();
    entry.is_folder = g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
    entry.size = static_cast<std::uint64_t>(g_file_info_get_size(info));
    if (GDateTime* modified = g_file_info_get_modification_date_time(info)) {
        entry.modified = g_date_time_to_unix(modified);
        g_date_time_unref(modified);
    }
    return entry;
}

// What the folder holds; the error when it cannot be read.
std::optional<FolderListing> read_folder(const std::string& address, GErrorOut& error)
{
    const auto folder = GObjectPtr<GFile>::adopt(g_file_new_for_uri(address.c_str()));
    const auto children = GObjectPtr<GFileEnumerator>::adopt(
        g_file_enumerate_children(folder.get(), entry_attributes, G_FILE_QUERY_INFO_NONE, nullptr, error.out()));
    if (!children)
        return std::nullopt;
    FolderListing listing;
    const GCharPtr path(g_file_get_path(folder.get()));
    listing.path = path ? GCharPtr(g_filename_display_name(path.get())).get() : address;
    if (listing.path.empty() || listing.path.back() != '/')
        listing.path += '/';
    if (const auto parent = GObjectPtr<GFile>::adopt(g_file_get_parent(folder.get())))
        listing.parent_address = GCharPtr(g_file_get_uri(parent.get())).get();
    while (GFileInfo* info = g_file_enumerator_next_file(children.get(), nullptr, nullptr)) {
        const auto held = GObjectPtr<GFileInfo>::adopt(info);
        listing.entries.push_back(entry_of(children.get(), info));
    }
    return listing;
}

} // namespace

bool WebKitBrowserPane::refuse_folder_listing(WebKitPolicyDecision* decision, WebKitURIResponse* response)
{
    if (m_showing_error_page || !is_local_folder(to_string(webkit_uri_response_get_uri(response))))
        return false;
    webkit_policy_decision_ignore(decision);
    return true;
}

bool WebKitBrowserPane::show_folder_listing(const std::string& address)
{
    if (!is_local_folder(address))
        return false;
    GErrorOut error;
    const std::optional<FolderListing> listing = read_folder(address, error);
    if (!listing) {
        show_error_page(g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED)
                            ? LoadFailure::AccessDenied
                            : LoadFailure::FileNotFound,
                        address, to_string(error ? error.get()->message : nullptr));
        return true;
    }
    // Our own page, as the error page is: no failure of its is reported, and
    // its own coming is not refused.
    m_showing_error_page = true;
    // Shown from the failed load's handler, the engine keeps the history
    // entry the load was for, as for an error page. Based on the folder's
    // address, as a page the engine loaded from there: its links to the
    // entries may be followed.
    const std::string html = folder_listing_html(*listing);
    webkit_web_view_load_alternate_html(m_view.get(), html.c_str(), address.c_str(), address.c_str());
    return true;
}

} // namespace vesko

#include "browser/webkit/page_encoding.h"

#include "browser/rules/encoding_detection.h"
#include "browser/rules/text_encoding.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <optional>
#include <utility>

namespace vesko {

namespace {

constexpr const char* gb18030 = "GB18030";

// A page larger than this is not read beforehand; nobody writes HTML files
// of this size by hand, and reading one would hold up the window.
constexpr gsize largest_judged_file = 16 * 1024 * 1024;

// Pages judged to be in something else than GB18030, remembered so that
// going back to one, or refreshing it, reads it right the first time.
constexpr std::size_t remembered_pages = 64;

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

// The charset the answer's Content-Type names; "" where it names none.
std::string declared_charset(WebKitURIResponse* response)
{
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (!headers)
        return {};
    GHashTable* parameters = nullptr;
    soup_message_headers_get_content_type(headers, &parameters);
    std::string charset = parameters ? to_string(static_cast<const char*>(g_hash_table_lookup(parameters, "charset")))
                                     : std::string();
    if (parameters)
        g_hash_table_destroy(parameters);
    return charset;
}

// A document from the network, of a type the engine reads as text.
bool network_text(WebKitURIResponse* response)
{
    const std::string uri = to_string(webkit_uri_response_get_uri(response));
    if (!g_str_has_prefix(uri.c_str(), "http:") && !g_str_has_prefix(uri.c_str(), "https:"))
        return false;
    const char* mime = webkit_uri_response_get_mime_type(response);
    return g_strcmp0(mime, "text/html") == 0 || g_strcmp0(mime, "text/plain") == 0;
}

} // namespace

// One question to the engine about the page: what are its bytes so far, or
// what encoding it is read in.
struct PageEncoding::Inquiry {
    std::weak_ptr<PageEncoding*> alive;
    unsigned serial;
    bool complete;

    PageEncoding* owner() const
    {
        const std::shared_ptr<PageEncoding*> self = alive.lock();
        return self && (*self)->m_serial == serial ? *self : nullptr;
    }
};

PageEncoding::PageEncoding(WebKitWebView* view, std::function<void(bool resend)> reload,
                           std::function<bool()> confirm_resend)
    : m_view(view), m_reload(std::move(reload)), m_confirm_resend(std::move(confirm_resend)),
      m_alive(std::make_shared<PageEncoding*>(this))
{
    set_default(gb18030);
}

PageEncoding::~PageEncoding() = default;

void PageEncoding::set_default(const std::string& encoding)
{
    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    if (encoding != to_string(webkit_settings_get_default_charset(settings)))
        webkit_settings_set_default_charset(settings, encoding.c_str());
}

void PageEncoding::navigation(const std::string& address, bool posted)
{
    if (posted)
        m_posted_address = address;
    else if (address == m_posted_address)
        m_posted_address.clear();
}

void PageEncoding::response(WebKitURIResponse* response)
{
    const std::string uri = to_string(webkit_uri_response_get_uri(response));
    ++m_serial; // whatever was asked about the page before is of no use now
    m_undecided = false;
    m_held_finish = nullptr;
    m_stopped_reading = false; // its end, if it was to come, has come by now
    m_in_use.clear();
    if (uri != m_address)
        m_user_choice.clear(); // the choice was for the page before
    m_address = uri;
    // What the page is read in, as far as it is known before its bytes: a
    // charset its answer names holds over any other.
    const std::string declared = declared_charset(response);
    if (std::exchange(m_reading_asked, false)) {
        set_default(m_next_reading); // and no third reading
        m_in_use = declared.empty() ? m_next_reading : menu_encoding(declared);
        return;
    }
    if (!m_user_choice.empty()) {
        set_default(m_user_choice);
        m_in_use = m_user_choice;
        return;
    }
    if (const std::optional<std::string> bytes = local_file_bytes(uri)) {
        const std::string encoding(unlabeled_page_encoding(*bytes));
        set_default(encoding);
        m_in_use = menu_encoding(prescan_declared_encoding(*bytes).value_or(encoding));
        return;
    }
    const auto found = m_found.find(uri);
    m_used = found == m_found.end() ? gb18030 : found->second;
    set_default(m_used);
    m_in_use = declared.empty() ? m_used : menu_encoding(declared);
    m_undecided = declared.empty() && network_text(response) && uri != m_posted_address;
}

void PageEncoding::committed()
{
    if (m_undecided)
        inquire(false);
}

void PageEncoding::finished(std::function<void()> finish)
{
    // A page the engine keeps whole (Back and Forward) comes without an
    // answer from the network: it is the page now, as the engine left it.
    const std::string uri = to_string(webkit_web_view_get_uri(m_view));
    if (uri != m_address) {
        m_address = uri;
        m_user_choice.clear();
        m_undecided = false;
        m_in_use.clear(); // as it was left: not known here
    }
    m_held_finish = std::move(finish);
    if (m_undecided)
        inquire(true);
    else
        release_finish();
}

void PageEncoding::failed()
{
    // Stopped, or failed: what has come is no page to read again.
    m_undecided = false;
}

bool PageEncoding::take_stopped_reading()
{
    return std::exchange(m_stopped_reading, false);
}

bool PageEncoding::may_read_again() const
{
    return m_undecided || m_reading_asked;
}

void PageEncoding::release_finish()
{
    if (std::function<void()> finish = std::exchange(m_held_finish, nullptr))
        finish();
}

void PageEncoding::inquire(bool complete)
{
    WebKitWebResource* resource = webkit_web_view_get_main_resource(m_view);
    if (!resource) {
        if (complete) {
            m_undecided = false;
            release_finish();
        }
        return;
    }
    webkit_web_resource_get_data(
        resource, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Inquiry> inquiry(static_cast<Inquiry*>(data));
            gsize length = 0;
            GCharOut bytes;
            *bytes.out() = reinterpret_cast<char*>(
                webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, nullptr));
            PageEncoding* self = inquiry->owner();
            if (!self || !self->m_undecided)
                return;
            // What has come before the end is judged only if the end has not
            // come meanwhile: its own inquiry is on the way.
            if (!inquiry->complete && self->m_held_finish)
                return;
            // All of it, when the answer told its length: a short page comes
            // whole with its first bytes, and is judged as whole.
            WebKitURIResponse* response = webkit_web_resource_get_response(WEBKIT_WEB_RESOURCE(source));
            const guint64 told = response ? webkit_uri_response_get_content_length(response) : 0;
            const bool whole = inquiry->complete || (told > 0 && length >= told);
            self->judge(std::string_view(bytes.get() ? bytes.get() : "", bytes.get() ? length : 0), whole);
        },
        new Inquiry{m_alive, m_serial, complete});
}

void PageEncoding::judge(std::string_view bytes, bool complete)
{
    std::optional<std::string> encoding;
    const std::optional<std::string> declared = prescan_declared_encoding(bytes);
    if (starts_with_byte_order_mark(bytes)) {
        m_in_use = bytes.starts_with("\xEF\xBB\xBF") ? "UTF-8" : ""; // UTF-16 is none of the menu's
        complete = true; // the page says what it is in: nothing to judge
    } else if (declared) {
        m_in_use = menu_encoding(*declared);
        complete = true;
    } else {
        encoding = detect_page_encoding(bytes, complete);
    }
    if (!encoding) {
        if (complete) {
            m_undecided = false;
            release_finish();
        }
        return;
    }
    m_undecided = false;
    if (*encoding == gb18030)
        m_found.erase(m_address);
    else {
        if (m_found.size() >= remembered_pages)
            m_found.clear();
        m_found[m_address] = *encoding;
    }
    if (*encoding == m_used) {
        release_finish();
        return;
    }
    read_again(*encoding, false);
}

void PageEncoding::read_again(const std::string& encoding, bool resend)
{
    m_reading_asked = true;
    m_next_reading = encoding;
    reload(resend);
}

void PageEncoding::reload(bool resend)
{
    // The reading under way, if any, is stopped by the next one; that, not
    // this, is the page's for the window.
    m_stopped_reading = webkit_web_view_is_loading(m_view) && !m_held_finish;
    m_held_finish = nullptr;
    m_reload(resend);
}

void PageEncoding::choose_later(const std::string& encoding)
{
    struct Choice {
        std::weak_ptr<PageEncoding*> alive;
        std::string encoding;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            const auto* choice = static_cast<Choice*>(data);
            if (const std::shared_ptr<PageEncoding*> self = choice->alive.lock())
                (*self)->choose(choice->encoding);
            return G_SOURCE_REMOVE;
        },
        new Choice{m_alive, encoding}, [](gpointer data) { delete static_cast<Choice*>(data); });
}

void PageEncoding::choose(const std::string& encoding)
{
    if (m_address.empty() || encoding == m_user_choice)
        return;
    const bool posted = m_address == m_posted_address;
    if (posted && !m_confirm_resend())
        return;
    m_user_choice = encoding;
    if (encoding.empty()) {
        // Back to the rule: the page is read as a new one would be.
        m_found.erase(m_address);
        m_reading_asked = false;
        reload(posted);
        return;
    }
    read_again(encoding, posted);
}

} // namespace vesko

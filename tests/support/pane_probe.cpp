/*
 * Reaches through a BrowserPane to its WebKitWebView and queries or drives the engine directly.
 * Asynchronous WebKit calls share an Answer between the caller and the callback through a
 * heap-held shared_ptr, so a callback that arrives after wait_for has given up still writes into a
 * live object. The context-menu probes connect a temporary "context-menu" handler, send a
 * synthetic right-button press, wait for the handler, then disconnect; the handler returns TRUE so
 * no menu is shown. The remaining functions are thin wrappers over WebKit getters and settings.
 */
#include "tests/support/pane_probe.h"

#include "browser/gobject_ptr.h"
#include "browser/page/page_commands.h"
#include "browser/web_process/messages.h"
#include "browser/webkit/webkit_browser_pane.h"
#include "tests/support/main_loop.h"

#include <glibmm/main.h>

#include <memory>
#include <stdexcept>

namespace vesko::probe {

namespace {

WebKitWebView* view_of(BrowserPane& pane)
{
    // Only a WebKitBrowserPane has a view. Any other pane throws logic_error, which every probe
    // lets through.
    auto* real = dynamic_cast<WebKitBrowserPane*>(&pane);
    if (!real)
        throw std::logic_error("not a WebKit pane");
    return real->view();
}

// An answer the engine gives later. Shared by the caller and the callback,
// since the callback may come after a timeout has given up on it.
template <class Value>
struct Answer {
    // Set by the callback even when no value could be read, so the wait also ends on failure.
    bool done = false;
    // Stays empty on an engine error or a reply of an unexpected type.
    std::optional<Value> value;
};
template <class Value>
using SharedAnswer = std::shared_ptr<Answer<Value>>;

// The callback's share, handed over with release() and taken back in the callback.
template <class Value>
gpointer callback_share(const SharedAnswer<Value>& answer)
{
    // Puts a second shared_ptr on the heap, raising the count to two, and passes its raw pointer
    // as the callback data.
    return std::make_unique<SharedAnswer<Value>>(answer).release();
}
template <class Value>
SharedAnswer<Value> take_back(gpointer data)
{
    // Copies the shared_ptr out and deletes the heap copy. Each callback_share needs exactly one
    // take_back, or the answer is never freed.
    return *std::unique_ptr<SharedAnswer<Value>>(static_cast<SharedAnswer<Value>*>(data));
}

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data)
{
    const SharedAnswer<std::string> answer = take_back<std::string>(data);
    // Null when the script throws or evaluation fails; the error is discarded.
    const auto value = GObjectPtr<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
    if (value) {
        const GCharPtr text(jsc_value_to_string(value.get()));
        answer->value = to_string(text.get());
    }
    answer->done = true;
}

void on_collections(GObject* source, GAsyncResult* result, gpointer data)
{
    const SharedAnswer<unsigned> answer = take_back<unsigned>(data);
    const auto reply = GObjectPtr<WebKitUserMessage>::adopt(
        webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
    if (reply) {
        GVariant* parameters = webkit_user_message_get_parameters(reply.get());
        // Only a uint32 parameter counts; any other reply leaves the value empty.
        if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT32))
            answer->value = g_variant_get_uint32(parameters);
    }
    answer->done = true;
}

// Runs the loop until `done` is set or the time is up; true when it was set.
bool wait_for(const bool& done, std::chrono::milliseconds timeout)
{
    // The same polling as wait_until, but on a bool reference, so it reads the live flag inside
    // the shared Answer.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto context = Glib::MainContext::get_default();
    while (!done && std::chrono::steady_clock::now() < deadline) {
        auto wake = Glib::signal_timeout().connect([] { return false; }, 10);
        context->iteration(true);
        wake.disconnect();
    }
    // Returns the flag itself, so a callback that lands on the last iteration still counts as
    // done.
    return done;
}

} // namespace

std::optional<std::string> evaluate(BrowserPane& pane, const std::string& script, std::chrono::milliseconds timeout)
{
    const auto answer = std::make_shared<Answer<std::string>>();
    // Length -1 means the script is NUL-terminated. With no world, source URI or cancellable, the
    // call cannot be cancelled, so its callback always runs and must find its share alive.
    webkit_web_view_evaluate_javascript(view_of(pane), script.c_str(), -1, nullptr, nullptr, nullptr, on_evaluated,
                                        callback_share(answer));
    // On timeout the callback still holds its share and completes into the Answer later.
    if (!wait_for(answer->done, timeout))
        return std::nullopt;
    return answer->value;
}

std::optional<unsigned> web_process_collections(BrowserPane& pane)
{
    const auto answer = std::make_shared<Answer<unsigned>>();
    // The message is floating: the engine takes it.
    webkit_web_view_send_message_to_page(view_of(pane), webkit_user_message_new(web_process::collections_message, nullptr),
                                         nullptr, on_collections, callback_share(answer));
    // Fixed 10 s timeout; no caller value applies here.
    if (!wait_for(answer->done, std::chrono::seconds(10)))
        return std::nullopt;
    return answer->value;
}

void terminate_web_process(BrowserPane& pane)
{
    webkit_web_view_terminate_web_process(view_of(pane));
}

std::string page_title(BrowserPane& pane)
{
    return to_string(webkit_web_view_get_title(view_of(pane)));
}

bool is_loading(BrowserPane& pane)
{
    return webkit_web_view_is_loading(view_of(pane));
}

bool has_document(BrowserPane& pane)
{
    return vesko::has_document(view_of(pane));
}

void watch_view_freed(BrowserPane& pane, bool* freed)
{
    // The weak reference fires at finalization and is never removed, so *freed must stay valid
    // until the view is gone.
    g_object_weak_ref(G_OBJECT(view_of(pane)), [](gpointer data, GObject*) { *static_cast<bool*>(data) = true; },
                      freed);
}

double zoom_level(BrowserPane& pane)
{
    return webkit_web_view_get_zoom_level(view_of(pane));
}

HistoryLengths history_lengths(BrowserPane& pane)
{
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view_of(pane));
    // The back and forward lists exclude the current item.
    const GListPtr back(webkit_back_forward_list_get_back_list(list));
    const GListPtr forward(webkit_back_forward_list_get_forward_list(list));
    // g_list_length of an empty (null) list is 0, so a fresh view gives {0, 0}.
    return {g_list_length(back.get()), g_list_length(forward.get())};
}

namespace {

// A right button press on the view at (x, y), as the user's would be.
void right_click(WebKitWebView* view, int x, int y)
{
    // The press goes to the view's own GdkWindow, so x and y are relative to the view.
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.window = GDK_WINDOW(g_object_ref(window));
    press->button.time = GDK_CURRENT_TIME;
    press->button.x = x;
    press->button.y = y;
    press->button.button = GDK_BUTTON_SECONDARY;
    gdk_event_set_device(press, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
    // Delivered straight to the view rather than through the main dispatch, so grabs elsewhere do
    // not intercept it.
    gtk_widget_event(GTK_WIDGET(view), press);
    gdk_event_free(press);
}

} // namespace

std::vector<std::string> context_menu_labels(BrowserPane& pane, int x, int y, std::chrono::milliseconds timeout)
{
    WebKitWebView* view = view_of(pane);
    std::vector<std::string> labels;
    bool built = false;
    // Holds pointers to locals. These stay valid because the handler is disconnected before the
    // function returns.
    struct Seen {
        std::vector<std::string>* labels;
        bool* built;
    } seen{&labels, &built};
    // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK.
    auto on_menu = +[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
        auto* s = static_cast<Seen*>(data);
        for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
            GtkAction* action = webkit_context_menu_item_get_action(WEBKIT_CONTEXT_MENU_ITEM(item->data));
            // Items without an action or a label, such as separators, are skipped.
            if (action && gtk_action_get_label(action))
                s->labels->push_back(gtk_action_get_label(action));
        }
        *s->built = true;
        return gboolean(TRUE); // looked at, not shown
    };
    const gulong handler = g_signal_connect(view, "context-menu", G_CALLBACK(on_menu), &seen);

    right_click(view, x, y);

    // Result ignored: on timeout the labels stay as collected, that is empty.
    test::wait_until([&] { return built; }, timeout);
    // Disconnected before seen and labels leave scope, so a menu built later cannot write to them.
    g_signal_handler_disconnect(view, handler);
    return labels;
}

std::vector<MenuEntry> context_submenu(BrowserPane& pane, int x, int y, const std::string& submenu,
                                       const std::string& activate, const std::string& parameter)
{
    WebKitWebView* view = view_of(pane);
    struct Seen {
        std::string submenu, activate, parameter;
        std::vector<MenuEntry> entries;
        bool built = false;
    } seen{submenu, activate, parameter, {}, false};
    auto on_menu = +[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
        auto* s = static_cast<Seen*>(data);
        // Set first, so a menu without the wanted submenu still ends the wait, with no entries.
        s->built = true;
        for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
            auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
            WebKitContextMenu* sub = webkit_context_menu_item_get_submenu(item);
            GtkAction* action = webkit_context_menu_item_get_action(item);
            // The submenu is matched on its raw label, mnemonic underscores included.
            if (!sub || !action || s->submenu != to_string(gtk_action_get_label(action)))
                continue;
            for (GList* m = webkit_context_menu_get_items(sub); m; m = m->next) {
                auto* entry = WEBKIT_CONTEXT_MENU_ITEM(m->data);
                if (webkit_context_menu_item_is_separator(entry))
                    continue;
                GtkAction* entry_action = webkit_context_menu_item_get_action(entry);
                // As shown: "__" is an underscore, a lone "_" marks a mnemonic.
                std::string label;
                const std::string marked = entry_action ? to_string(gtk_action_get_label(entry_action)) : "";
                // Example: "Text _Encoding" becomes "Text Encoding", "a__b" becomes "a_b", and a
                // trailing "_" is dropped.
                for (std::size_t i = 0; i < marked.size(); ++i) {
                    if (marked[i] == '_' && i + 1 < marked.size())
                        ++i;
                    else if (marked[i] == '_')
                        continue;
                    label += marked[i];
                }
                GAction* gaction = webkit_context_menu_item_get_gaction(entry);
                std::string state;
                // Stateless actions give null. A state that is returned is unreffed after reading.
                if (GVariant* value = gaction ? g_action_get_state(gaction) : nullptr) {
                    // A boolean becomes "true" or "false", a string is taken as is, and any other
                    // type gives an empty state.
                    state = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)
                                ? (g_variant_get_boolean(value) ? "true" : "false")
                                : g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr)
                                                                                     : "";
                    g_variant_unref(value);
                }
                s->entries.push_back({label, state});
                // Activation happens inside the handler, and later entries are still collected. An
                // empty parameter activates with null; otherwise it is wrapped as a string
                // variant.
                if (gaction && !s->activate.empty() && label == s->activate)
                    g_action_activate(gaction, s->parameter.empty() ? nullptr : g_variant_new_string(s->parameter.c_str()));
            }
        }
        return gboolean(TRUE); // looked at, not shown
    };
    const gulong handler = g_signal_connect(view, "context-menu", G_CALLBACK(on_menu), &seen);
    right_click(view, x, y);
    // A fixed 10 s wait, whose result is ignored like context_menu_labels'.
    test::wait_until([&] { return seen.built; }, std::chrono::seconds(10));
    g_signal_handler_disconnect(view, handler);
    return seen.entries;
}

void trust_certificate_for_host(BrowserPane& pane, const std::string& pem, const std::string& host)
{
    // -1 means the PEM is NUL-terminated. Null means the text did not parse; the error is
    // discarded.
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), -1, nullptr);
    if (!certificate)
        throw std::invalid_argument("not a certificate");
    // The allowance goes on the view's web context, so every view sharing that context trusts it.
    webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view_of(pane)), certificate,
                                                      host.c_str());
    // Drops this function's own reference after handing the certificate over.
    g_object_unref(certificate);
}

void use_proxy(BrowserPane& pane, const std::string& proxy)
{
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
    // CUSTOM mode is what makes these settings take effect. Null ignore-hosts sends every host
    // through the proxy.
    webkit_website_data_manager_set_network_proxy_settings(webkit_web_view_get_website_data_manager(view_of(pane)),
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
}

} // namespace vesko::probe

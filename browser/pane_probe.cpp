/*
 * Reaches past a BrowserPane to the WebKit view behind it, to read state the pane does not expose
 * and to drive the page's process directly. Every function first casts the pane, and any pane that
 * is not a WebKitBrowserPane throws logic_error. The two asynchronous calls turn an engine
 * callback into a blocking answer: they spin the default main loop through wait_for until the
 * callback sets a done flag or the timeout passes.
 */
#include "browser/pane_probe.h"

#include "browser/web_process/messages.h"
#include "browser/webkit_browser_pane.h"

#include <glibmm/main.h>

#include <stdexcept>

namespace vesko::probe {

namespace {

WebKitWebView* view_of(BrowserPane& pane)
{
    auto* real = dynamic_cast<WebKitBrowserPane*>(&pane);
    if (!real)
        throw std::logic_error("not a WebKit pane");
    return real->view();
}

// Filled in by on_evaluated. The result stays empty when the script failed.
struct Evaluation {
    bool done = false;
    std::optional<std::string> result;
};

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* e = static_cast<Evaluation*>(data);
    GError* error = nullptr;
    // On error the GError is freed and the result is left empty, so a failed script and a timeout
    // both reach the caller as nullopt. Either way done is set, which ends the wait.
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        GCharPtr text(jsc_value_to_string(value));
        e->result = to_string(text.get());
        g_object_unref(value);
    } else {
        g_error_free(error);
    }
    e->done = true;
}

// Runs the loop until `done` is set or the time is up; true when it was set.
bool wait_for(const bool& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto context = Glib::MainContext::get_default();
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // A do-nothing 10 ms timeout keeps iteration(true) from blocking indefinitely when no
        // other event arrives, so the deadline is checked at least that often.
        auto wake = Glib::signal_timeout().connect([] { return false; }, 10);
        context->iteration(true);
        wake.disconnect();
    }
    return done;
}

} // namespace

std::optional<std::string> evaluate(BrowserPane& pane, const std::string& script, std::chrono::milliseconds timeout)
{
    // Shared, since the callback may come after a timeout has given up.
    auto* e = new Evaluation;
    webkit_web_view_evaluate_javascript(view_of(pane), script.c_str(), -1, nullptr, nullptr, nullptr, on_evaluated, e);
    if (!wait_for(e->done, timeout))
        return std::nullopt; // leaked on purpose: the engine still holds it
    std::optional<std::string> result = e->result;
    delete e;
    return result;
}

std::optional<unsigned> web_process_collections(BrowserPane& pane)
{
    struct Reply {
        bool done = false;
        std::optional<unsigned> count;
    };
    auto* reply = new Reply;
    webkit_web_view_send_message_to_page(
        view_of(pane), webkit_user_message_new(web_process::collections_message, nullptr), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* r = static_cast<Reply*>(data);
            WebKitUserMessage* answer =
                webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (answer) {
                GVariant* parameters = webkit_user_message_get_parameters(answer);
                // Only a uint32 answer fills count. An answer of any other type, or no answer,
                // leaves it empty but still ends the wait.
                if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT32))
                    r->count = g_variant_get_uint32(parameters);
                g_object_unref(answer);
            }
            r->done = true;
        },
        reply);
    if (!wait_for(reply->done, std::chrono::seconds(10)))
        return std::nullopt; // leaked on purpose: the engine still holds it
    std::optional<unsigned> count = reply->count;
    delete reply;
    return count;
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

void watch_view_freed(BrowserPane& pane, bool* freed)
{
    // The flag is written when the view is finalized, so `freed` must outlive the view. The weak
    // ref is never removed.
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
    GList* back = webkit_back_forward_list_get_back_list(list);
    GList* forward = webkit_back_forward_list_get_forward_list(list);
    const HistoryLengths lengths{g_list_length(back), g_list_length(forward)};
    // Only the list cells are freed here, since the items belong to the back-forward list.
    g_list_free(back);
    g_list_free(forward);
    return lengths;
}

} // namespace vesko::probe

#include "tests/support/pane_probe.h"

#include "browser/gobject_ptr.h"
#include "browser/web_process/messages.h"
#include "browser/webkit_browser_pane.h"

#include <glibmm/main.h>

#include <memory>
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

// An answer the engine gives later. Shared by the caller and the callback,
// since the callback may come after a timeout has given up on it.
template <class Value>
struct Answer {
    bool done = false;
    std::optional<Value> value;
};
template <class Value>
using SharedAnswer = std::shared_ptr<Answer<Value>>;

// The callback's share, handed over with release() and taken back in the callback.
template <class Value>
gpointer callback_share(const SharedAnswer<Value>& answer)
{
    return std::make_unique<SharedAnswer<Value>>(answer).release();
}
template <class Value>
SharedAnswer<Value> take_back(gpointer data)
{
    return *std::unique_ptr<SharedAnswer<Value>>(static_cast<SharedAnswer<Value>*>(data));
}

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data)
{
    const SharedAnswer<std::string> answer = take_back<std::string>(data);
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
        if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT32))
            answer->value = g_variant_get_uint32(parameters);
    }
    answer->done = true;
}

// Runs the loop until `done` is set or the time is up; true when it was set.
bool wait_for(const bool& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto context = Glib::MainContext::get_default();
    while (!done && std::chrono::steady_clock::now() < deadline) {
        auto wake = Glib::signal_timeout().connect([] { return false; }, 10);
        context->iteration(true);
        wake.disconnect();
    }
    return done;
}

} // namespace

std::optional<std::string> evaluate(BrowserPane& pane, const std::string& script, std::chrono::milliseconds timeout)
{
    const auto answer = std::make_shared<Answer<std::string>>();
    webkit_web_view_evaluate_javascript(view_of(pane), script.c_str(), -1, nullptr, nullptr, nullptr, on_evaluated,
                                        callback_share(answer));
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

void watch_view_freed(BrowserPane& pane, bool* freed)
{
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
    const GListPtr back(webkit_back_forward_list_get_back_list(list));
    const GListPtr forward(webkit_back_forward_list_get_forward_list(list));
    return {g_list_length(back.get()), g_list_length(forward.get())};
}

} // namespace vesko::probe

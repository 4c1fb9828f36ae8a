#include "browser/webkit/webkit_page_find.h"

#include "browser/webkit/pane_callbacks.h"

#include <utility>

namespace vesko {

namespace {

// The engine looks for each match it highlights through much of the page:
// on a page of a few hundred kilobytes a millisecond or two each, on one of
// megabytes tens of milliseconds. A page highlights as many as the engine
// finds in about a quarter of a second, judged by its size; the match found
// is always shown.
guint matches_to_highlight(WebKitWebView* view)
{
    WebKitWebResource* page = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response = page ? webkit_web_resource_get_response(page) : nullptr;
    const guint64 bytes = response ? webkit_uri_response_get_content_length(response) : 0;
    if (bytes == 0)
        return 200; // not told: most pages are smaller than the next step
    if (bytes < 256 * 1024)
        return 1000;
    if (bytes < 1024 * 1024)
        return 100;
    if (bytes < 3 * 1024 * 1024)
        return 20;
    return 5;
}

// Whole words only: at most so many matches inside longer words are passed
// over before the find gives up.
constexpr unsigned most_passed_over = 1000;

// Where the word-end check runs, apart from the page's own scripts.
constexpr const char* find_world = "vesko-find";

// Empty when the selected match ends a word: no letter, digit or joining mark
// follows it in its text, nor at the start of the next text of the same
// block (the engine has made sure that it starts one). Else where the match
// stands, the same each time the same match is checked.
constexpr const char* word_end_script = R"((() => {
    const selection = getSelection();
    if (!selection || selection.rangeCount === 0)
        return '';
    const range = selection.getRangeAt(0);
    const node = range.endContainer;
    if (node.nodeType !== Node.TEXT_NODE)
        return '';
    const inWord = text => /[\p{L}\p{N}\p{M}\p{Pc}]/u.test(String.fromCodePoint(text.codePointAt(0)));
    const where = () => {
        const ids = globalThis.veskoTextIds || (globalThis.veskoTextIds = new WeakMap());
        if (!ids.has(node))
            ids.set(node, globalThis.veskoNextTextId = (globalThis.veskoNextTextId || 0) + 1);
        return ids.get(node) + ':' + range.endOffset;
    };
    if (range.endOffset < node.data.length)
        return inWord(node.data.slice(range.endOffset)) ? where() : '';
    const block = n => {
        let e = n.parentElement;
        while (e && getComputedStyle(e).display.startsWith('inline'))
            e = e.parentElement;
        return e;
    };
    const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
    walker.currentNode = node;
    let next = walker.nextNode();
    while (next && next.data.length === 0)
        next = walker.nextNode();
    return next && block(next) === block(node) && inWord(next.data) ? where() : '';
})())";

} // namespace

WebKitPageFind::WebKitPageFind(WebKitWebView* view)
    : m_view(view), m_controller(GObjectPtr<WebKitFindController>::retain(webkit_web_view_get_find_controller(view)))
{
    WebKitFindController* controller = m_controller.get();
    m_found_handler = g_signal_connect(controller, "found-text", G_CALLBACK(&WebKitPageFind::on_found_text), this);
    m_failed_handler =
        g_signal_connect(controller, "failed-to-find-text", G_CALLBACK(&WebKitPageFind::on_failed_to_find), this);
    m_load_handler = g_signal_connect(view, "load-changed", G_CALLBACK(&WebKitPageFind::on_load_changed), this);
}

WebKitPageFind::~WebKitPageFind()
{
    if (m_checking)
        g_cancellable_cancel(m_checking.get());
    // A view destroyed already has dropped every handler on it.
    for (auto [object, handler] : {std::pair<gpointer, gulong>{m_controller.get(), m_found_handler},
                                   {m_controller.get(), m_failed_handler},
                                   {m_view, m_load_handler}}) {
        if (g_signal_handler_is_connected(object, handler))
            g_signal_handler_disconnect(object, handler);
    }
}

void WebKitPageFind::find(const FindQuery& query)
{
    if (query.text.empty())
        return;
    if (m_checking)
        g_cancellable_cancel(m_checking.get());
    m_first_passed.reset();
    m_passed_over = 0;
    const bool asked_before = m_query && m_query->text == query.text && m_query->whole_word == query.whole_word &&
                              m_query->match_case == query.match_case;
    m_query = query;
    if (asked_before) {
        // From the current match on; the highlights stand.
        look_again(query.backwards);
        return;
    }
    guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!query.match_case)
        options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    if (query.whole_word)
        options |= WEBKIT_FIND_OPTIONS_AT_WORD_STARTS;
    if (query.backwards)
        options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    m_backwards = query.backwards;
    ++m_looks_unanswered;
    webkit_find_controller_search(m_controller.get(), query.text.c_str(), options, matches_to_highlight(m_view));
}

void WebKitPageFind::look_again(bool backwards)
{
    m_backwards = backwards;
    ++m_looks_unanswered;
    if (backwards)
        webkit_find_controller_search_previous(m_controller.get());
    else
        webkit_find_controller_search_next(m_controller.get());
}

void WebKitPageFind::end_find()
{
    if (m_checking)
        g_cancellable_cancel(m_checking.get());
    m_query.reset();
    m_looks_unanswered = 0;
    webkit_find_controller_search_finish(m_controller.get());
}

void WebKitPageFind::page_changed()
{
    // A new page: found in afresh, with highlights.
    if (m_checking)
        g_cancellable_cancel(m_checking.get());
    m_query.reset();
}

void WebKitPageFind::found()
{
    if (m_looks_unanswered > 0 && --m_looks_unanswered > 0)
        return; // a newer look is on its way
    if (m_query && m_query->whole_word)
        check_word_end();
    else
        answer(true);
}

void WebKitPageFind::answer(bool found)
{
    signal_found().emit(found);
}

void WebKitPageFind::check_word_end()
{
    // The engine finds only where words start; whether the match also ends
    // one, the page's text tells.
    m_checking = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    webkit_web_view_evaluate_javascript(m_view, word_end_script, -1, find_world, nullptr, m_checking.get(),
                                        &WebKitPageFind::on_word_end_checked, this);
}

void WebKitPageFind::word_end_checked(const std::string& passed)
{
    m_checking.reset();
    if (passed.empty()) {
        answer(true);
        return;
    }
    // Round the page back to the first one passed over: every match there
    // is lies inside a longer word.
    if (m_first_passed == passed || ++m_passed_over > most_passed_over) {
        answer(false);
        return;
    }
    if (!m_first_passed)
        m_first_passed = passed;
    look_again(m_backwards);
}

void WebKitPageFind::on_found_text(WebKitFindController*, guint, gpointer self)
{
    guarded([&] { static_cast<WebKitPageFind*>(self)->found(); });
}

void WebKitPageFind::on_failed_to_find(WebKitFindController*, gpointer self)
{
    auto* find = static_cast<WebKitPageFind*>(self);
    if (find->m_looks_unanswered > 0 && --find->m_looks_unanswered > 0)
        return;
    guarded([&] { find->answer(false); });
}

void WebKitPageFind::on_word_end_checked(GObject* view, GAsyncResult* result, gpointer self)
{
    GErrorOut error;
    const auto value = GObjectPtr<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
    // Cancelled: a newer find has begun, or the find has gone.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return;
    // A page whose text cannot be read is taken at the engine's word.
    std::string passed;
    if (value && jsc_value_is_string(value.get()))
        passed = to_string(GCharPtr(jsc_value_to_string(value.get())).get());
    guarded([&] { static_cast<WebKitPageFind*>(self)->word_end_checked(passed); });
}

void WebKitPageFind::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    if (event == WEBKIT_LOAD_COMMITTED)
        static_cast<WebKitPageFind*>(self)->page_changed();
}

} // namespace vesko

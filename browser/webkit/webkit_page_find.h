#pragma once

// Internal to browser/: finding text in a view's page with the engine's find
// controller.

#include "browser/gobject_ptr.h"
#include "browser/page_find.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace vesko {

class WebKitPageFind final : public PageFind {
public:
    // `view` outlives this.
    explicit WebKitPageFind(WebKitWebView* view);
    ~WebKitPageFind() override;

    void find(const FindQuery& query) override;
    void end_find() override;

private:
    // One more look in the query's direction from the current match.
    void look_again(bool backwards);
    void found();
    void answer(bool found);
    void check_word_end();
    // `passed`: empty where the match ends a word, else where it stands.
    void word_end_checked(const std::string& passed);
    void page_changed();

    static void on_found_text(WebKitFindController*, guint match_count, gpointer self);
    static void on_failed_to_find(WebKitFindController*, gpointer self);
    static void on_word_end_checked(GObject* view, GAsyncResult* result, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

    WebKitWebView* m_view;
    GObjectPtr<WebKitFindController> m_controller; // the view's
    gulong m_found_handler = 0;
    gulong m_failed_handler = 0;
    gulong m_load_handler = 0;
    GObjectPtr<GCancellable> m_checking; // the word-end check under way

    std::optional<FindQuery> m_query; // what the controller looks for
    bool m_backwards = false;         // the direction of the current look
    unsigned m_looks_unanswered = 0;  // the engine answers each look, in order
    // Whole words only: where the first match passed over (inside a longer
    // word) stood, and how many were passed over.
    std::optional<std::string> m_first_passed;
    unsigned m_passed_over = 0;
};

} // namespace vesko

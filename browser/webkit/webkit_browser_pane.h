#pragma once

// Internal to browser/: the pane on WebKitGTK. Everything outside browser/
// reaches it through BrowserPane and WebEngine.

#include "browser/rules/address_reading.h"
#include "browser/browser_pane.h"
#include "browser/rules/error_page.h"
#include "browser/gobject_ptr.h"
#include "browser/webkit/page_encoding.h"
#include "browser/webkit/page_tab_guard.h"
#include "browser/webkit/webkit_page_find.h"
#include "browser/progress.h"
#include "browser/pane_addresses.h"

#include <sigc++/trackable.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesko {

class EngineServices;

class WebKitBrowserPane final : public BrowserPane {
public:
    // The Main window's pane: a view of its own, opening addresses.initial.
    WebKitBrowserPane(EngineServices& services, PaneAddresses addresses);
    // The pane of a separate window that `opener`'s page asked for, around the
    // related view the engine has made for it.
    WebKitBrowserPane(EngineServices& services, WebKitWebView* related_view, const WebKitBrowserPane& opener);
    ~WebKitBrowserPane() override;

    Gtk::Widget& widget() override;
    void exec(int command) override;
    void navigate_in_target(const std::string& address, const std::string& target_name) override;
    std::string url() const override;
    void set_url(const std::string& text) override;
    std::string status_text() const override;
    std::string caption() const override;
    int font_size() const override;
    void set_font_size(int level) override;
    bool offline() const override;
    void set_offline(bool offline) override;
    bool silent() const override;
    void set_silent(bool silent) override;
    void reload_bypassing_cache() override;
    PageFind& page_find() override;

    WebKitWebView* view() const { return m_view.get(); }
    // The page gives up its window's name (the "abc" of Open in new window),
    // so that no later load by that name goes to a window that is closing.
    void drop_window_name();

    // A page asked for a new window: `view` is the new, related view, which
    // the pane's owner puts in a window of its own.
    sigc::signal<void(WebKitWebView*)>& signal_create_window() { return m_create_window; }

private:
    void init_view();
    // The commands that move through the history or load: Forward to Stop.
    void go(BrowserCommand command);
    void open_in_target(const std::string& address, const std::string& target_name);
    struct TargetedOpen {
        std::string address;
        std::string target_name;
    };
    // Hands the open to the page, which runs it; `watched`: should the page
    // not answer in time, its process is ended and the open goes to the next.
    void send_open(const TargetedOpen& open, bool watched);
    // A link clicked with Ctrl, Shift or the middle button opens in a new
    // window, not here; true when the decision was taken so.
    bool open_link_in_new_window(WebKitPolicyDecision* decision, WebKitNavigationAction* action);
    void end_stuck_process_then_open(const TargetedOpen& open);
    void load(const std::string& address);
    // A typed host name's https address is opened first; if no secure
    // connection can be made, its http address instead.
    void try_https_first(const TypedAddress& typed);
    bool fall_back_to_http(const std::string& address, LoadFailure failure);
    enum class ErrorPageFor { FailedLoad, RefusedLoad };
    void show_error_page(LoadFailure failure, const std::string& address, const std::string& detail,
                         ErrorPageFor what = ErrorPageFor::FailedLoad);
    // A folder of this machine is shown as the pane's own listing: the
    // engine's is refused when it comes, and ours takes the failed load's
    // place. Both are false for any other address.
    bool refuse_folder_listing(WebKitPolicyDecision* decision, WebKitURIResponse* response);
    bool show_folder_listing(const std::string& address);
    void raise_before_navigate(const std::string& address);
    // An address the engine does not show goes to the desktop's program for
    // it; the page stays, and the status bar tells when there is none.
    void hand_to_desktop(const std::string& address);
    // The caption of a page without a title of its own.
    std::string untitled_caption() const;
    void raise_title_change();
    bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void load_changed(WebKitLoadEvent event);
    // Reads the page shown once more, in the encoding set for it; a posted
    // form goes again only with `resend`.
    void read_page_again(bool resend);
    void raise_document_complete(std::string address);
    void begin_download(WebKitPolicyDecision* decision, WebKitURIResponse* response);
    void download_settled(WebKitWebView* view);
    bool load_failed(const std::string& address, const GError* error);
    void update_command_state();

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
    static gboolean on_load_failed_with_tls_errors(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags,
                                                   gpointer);
    static void on_progress_notify(WebKitWebView*, GParamSpec*, gpointer);
    static void on_responsive_notify(WebKitWebView*, GParamSpec*, gpointer);
    static void on_title_notify(WebKitWebView*, GParamSpec*, gpointer);
    static void on_uri_notify(WebKitWebView*, GParamSpec*, gpointer);
    static void on_resource_load_started(WebKitWebView*, WebKitWebResource*, WebKitURIRequest*, gpointer);
    static void on_resource_failed(WebKitWebResource*, GError*, gpointer view);
    void frame_load_failed(const std::string& address);
    static void on_mouse_target_changed(WebKitWebView*, WebKitHitTestResult*, guint, gpointer);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
    static gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest*, gpointer);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean on_user_input(GtkWidget*, GdkEvent*, gpointer);
    static void on_open_answered(GObject* view, GAsyncResult* result, gpointer serial);
    static void on_back_forward_changed(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer);
    static gboolean on_enter_fullscreen(WebKitWebView*, gpointer);
    static gboolean on_leave_fullscreen(WebKitWebView*, gpointer);

    EngineServices& m_services;
    PaneAddresses m_addresses;
    // The view's own note of its pane, for handlers that may outlive the pane.
    static constexpr const char* pane_key = "vesko-browser-pane";
    GObjectPtr<WebKitWebView> m_view;
    std::vector<gulong> m_view_handlers;
    std::optional<PageTabGuard> m_tab_guard;
    std::unique_ptr<WebKitPageFind> m_find; // made when first asked for
    std::unique_ptr<PageEncoding> m_encoding;
    gulong m_back_forward_handler = 0;
    sigc::signal<void(WebKitWebView*)> m_create_window;
    sigc::trackable m_alive; // ends callbacks queued on the loop with the pane

    std::optional<std::string> m_event_url;     // while before-navigate / document-complete run
    std::optional<std::string> m_event_caption; // while title-change runs
    std::string m_status_text;
    std::string m_hovered_link; // the link under the pointer, as last told
    int m_font_size = initial_text_size_level;
    bool m_offline = false;
    bool m_silent = false;
    bool m_can_go_back = false;
    bool m_can_go_forward = false;
    bool m_loading = false; // between the engine's load start and finish
    bool m_title_held = false; // not told yet: the page may be read again in another encoding

    bool m_showing_error_page = false;    // our error page is loading
    bool m_error_page_replaces_load = false; // the failed load's own finish is not the page's
    bool m_download_unsettled = false;       // the load became a download that awaits its place
    bool m_ready_after_download = false;     // and has finished meanwhile
    sigc::connection m_downloads_settled;
    std::string m_load_after_termination; // loaded once the stuck process has gone
    std::optional<TargetedOpen> m_open_after_termination; // opened once the stuck process has gone
    std::optional<TargetedOpen> m_unanswered_open;        // handed to the page, which has not run it yet
    unsigned m_open_serial = 0;                           // which open that is
    sigc::connection m_open_watch;
    std::string m_requested_load;         // asked of the engine, not yet decided on
    std::string m_requested_again;        // gone Back, Forward or Refreshed to, not yet decided on
    bool m_refresh_asked = false;         // and it was Refresh
    unsigned m_input_serial = 0;          // the user's clicks and keys in the page, counted
    unsigned m_window_input_serial = ~0u; // the one that last opened a window
    // The address of the last navigation announced, until a load starts: a
    // jump within the page starts none, and is ready once the view is there.
    std::string m_announced_address;
};

} // namespace vesko

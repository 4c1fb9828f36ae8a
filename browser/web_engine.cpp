#include "browser/web_engine.h"

#include "browser/page/engine_services.h"
#include "browser/gobject_ptr.h"
#include "browser/owned_windows.h"
#include "browser/webkit/program_folder.h"
#include "browser/webkit/render_policy.h"
#include "browser/sandbox_folders.h"
#include "browser/startup_marks.h"
#include "browser/webkit/separate_window.h"
#include "browser/webkit/webkit_browser_pane.h"

#include <webkit2/webkit2.h>

namespace vesko {

// Owns, in this order of their ends, the separate windows (whose panes use
// the services), the services, and the context under both.
struct WebEngine::Impl {
    // First, so that it is made before the engine's first process and goes
    // after the engine.
    SandboxFolders sandbox_folders;
    GObjectPtr<WebKitWebContext> context;
    std::unique_ptr<EngineServices> services;
    OwnedWindows<SeparateWindow> windows;

    // Gives every window the pane's page asks for a separate window.
    void watch(WebKitBrowserPane& pane)
    {
        pane.signal_create_window().connect([this, &pane](WebKitWebView* view) { open_window(view, pane); });
    }

    void open_window(WebKitWebView* view, const WebKitBrowserPane& opener)
    {
        SeparateWindow& window = windows.add(std::make_unique<SeparateWindow>(*services, view, opener));
        watch(window.pane());
        window.signal_closed().connect([this, &window] { windows.destroy_later(&window); });
    }

    // A new web process is starting: a moment to tidy after those that have
    // ended.
    static void on_initialize_web_extensions(WebKitWebContext*, gpointer self)
    {
        startup_mark("web process starting");
        static_cast<Impl*>(self)->sandbox_folders.sweep();
        startup_mark("sandbox folders swept");
    }
};

WebEngine::WebEngine(std::unique_ptr<PaneDialogs> dialogs) : m_impl(std::make_unique<Impl>())
{
    apply_engine_render_policy();
    // Ephemeral: cookies, caches and local storage live in memory only.
    m_impl->context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    // Must come before the first web process is started.
    webkit_web_context_set_sandbox_enabled(m_impl->context.get(), TRUE);
    // Frees the pages the user has left (see web_process/memory_reducer.cpp).
    // Without the module, the engine goes on as it would on its own.
    const std::string modules = program_folder(VESKO_WEB_PROCESS_FOLDER);
    if (!modules.empty())
        webkit_web_context_set_web_extensions_directory(m_impl->context.get(), modules.c_str());
    webkit_web_context_set_cache_model(m_impl->context.get(), WEBKIT_CACHE_MODEL_WEB_BROWSER);
    static const char* const languages[] = {"zh-CN", "zh", "en", nullptr};
    webkit_web_context_set_preferred_languages(m_impl->context.get(), languages);
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(m_impl->context.get());
    webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    g_signal_connect(m_impl->context.get(), "initialize-web-extensions",
                     G_CALLBACK(&Impl::on_initialize_web_extensions), m_impl.get());
    m_impl->services = std::make_unique<EngineServices>(
        m_impl->context.get(), dialogs ? std::move(dialogs) : make_gtk_pane_dialogs(), m_impl->sandbox_folders);
}

WebEngine::~WebEngine()
{
    g_signal_handlers_disconnect_by_data(m_impl->context.get(), m_impl.get());
}

std::unique_ptr<BrowserPane> WebEngine::create_pane(const PaneAddresses& addresses)
{
    auto pane = std::make_unique<WebKitBrowserPane>(*m_impl->services, addresses);
    m_impl->watch(*pane);
    return pane;
}

std::size_t WebEngine::separate_window_count() const
{
    return m_impl->windows.size();
}

BrowserPane* WebEngine::separate_window_pane(std::size_t index)
{
    SeparateWindow* w = m_impl->windows.at(index);
    return w ? &w->pane() : nullptr;
}

Gtk::Window* WebEngine::separate_window(std::size_t index)
{
    return m_impl->windows.at(index);
}

std::size_t WebEngine::download_count() const
{
    return m_impl->services->downloads().count();
}

DownloadWindow* WebEngine::download_window(std::size_t index)
{
    return m_impl->services->downloads().window(index);
}

std::size_t WebEngine::preview_count() const
{
    return m_impl->services->preview_count();
}

} // namespace vesko

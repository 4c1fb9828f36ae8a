// Pages the user has left stay in memory until the script heap has a full
// collection: their documents are reachable from script objects that have
// moved to the heap's old generation, and the heap sizes its full
// collections by the machine's memory, so on a desktop with many GiB it can
// go hundreds of pages without one. Browsing one site, the web process then
// grows by about as much as each page it leaves, page after page.
//
// So once a new document has loaded and the page has been quiet for a
// moment, the process runs one full collection. While pages follow each
// other without such a pause (a page that sends the user on at once, a chain
// of redirections by script), it collects at most once a second.
//
// The engine's public call for this, JSGarbageCollect(), is only a hint that
// leaves the documents where they are (measured). JavaScriptCore exports a
// synchronous full collection that its public headers do not declare; it is
// looked up when the module is loaded, and without it the hint is all there is.

#include "browser/gobject_ptr.h"
#include "browser/web_process/messages.h"
#include "browser/web_process/parts.h"

#include <webkit2/webkit-web-extension.h>

#include <JavaScriptCore/JavaScript.h>

#include <dlfcn.h>

namespace {

using CollectFunction = void (*)(JSContextRef);

constexpr guint quiet_before_collecting_ms = 250;
constexpr gint64 least_interval_while_busy_us = G_USEC_PER_SEC;

using vesko::web_process::collections_message;

struct Reducer {
    CollectFunction collect = nullptr;
    GWeakRef page;     // the page whose document loaded last
    guint timer = 0;   // the pending quiet-time collection
    gint64 last_collection = 0;
    bool abandoned = false; // a document has been left since the last collection
    guint32 collections = 0;
};

Reducer reducer;

void collect_now()
{
    if (reducer.timer) {
        g_source_remove(reducer.timer);
        reducer.timer = 0;
    }
    const auto page = vesko::GObjectPtr<WebKitWebPage>::adopt(static_cast<WebKitWebPage*>(g_weak_ref_get(&reducer.page)));
    if (!page)
        return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(page.get());
    JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (context) {
        // Every page of the process shares one heap: any page's context reaches it.
        if (reducer.collect)
            reducer.collect(context);
        else
            JSGarbageCollect(context);
        reducer.last_collection = g_get_monotonic_time();
        reducer.abandoned = false;
        ++reducer.collections;
    }
}

gboolean on_quiet(gpointer)
{
    reducer.timer = 0;
    collect_now();
    return G_SOURCE_REMOVE;
}

void on_document_loaded(WebKitWebPage* page, gpointer)
{
    // The first document of a page leaves nothing behind.
    if (g_object_get_data(G_OBJECT(page), "vesko-had-document"))
        reducer.abandoned = true;
    else
        g_object_set_data(G_OBJECT(page), "vesko-had-document", GINT_TO_POINTER(1));
    if (!reducer.abandoned)
        return;
    g_weak_ref_set(&reducer.page, page);
    const bool busy = reducer.timer != 0;
    if (busy && g_get_monotonic_time() - reducer.last_collection >= least_interval_while_busy_us) {
        collect_now();
        return;
    }
    if (reducer.timer)
        g_source_remove(reducer.timer);
    reducer.timer = g_timeout_add(quiet_before_collecting_ms, on_quiet, nullptr);
}

gboolean on_user_message(WebKitWebPage*, WebKitUserMessage* message, gpointer)
{
    if (g_strcmp0(webkit_user_message_get_name(message), collections_message) != 0)
        return FALSE;
    webkit_user_message_send_reply(
        message, webkit_user_message_new(collections_message, g_variant_new_uint32(reducer.collections)));
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    g_signal_connect(page, "document-loaded", G_CALLBACK(on_document_loaded), nullptr);
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

} // namespace

void vesko::web_process::start_memory_reducer(WebKitWebExtension* extension)
{
    g_weak_ref_init(&reducer.page, nullptr);
    reducer.collect = reinterpret_cast<CollectFunction>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}

// The engine tells the browser when the page has finished loading, but not
// when each of its frames has. A frame's document is complete once its load
// event has run; the page's own load event, after which the engine reports the
// page finished, waits for those of all its frames. So each frame's load event
// is watched here and reported to the page's view, which hears it before the
// page's completion: both travel on the one connection to the browser.
//
// The watch is set in the frame's own script world as each new document of
// the frame gets its window, before any script of the page has run, so the
// page can neither see the reporting function nor change what the watch
// calls; a load event that a script dispatches itself is not trusted and is
// not reported. (A world of the module's own would keep it apart as well, but
// costs a second global object for every frame: on a page of 20 frames twice
// as much, measured with bench/frames_cost.)
//
// A frame that may not run scripts at all (a sandboxed frame without
// allow-scripts) has no window for the watch and is not reported.

#include "browser/gobject_ptr.h"
#include "browser/web_process/messages.h"
#include "browser/web_process/parts.h"

namespace {

using vesko::GObjectPtr;
using vesko::web_process::frame_complete_message;

// Called with the function that reports an address; the document it runs in
// is the frame's new one. Of the load events, only the document's own reaches
// a window listener that does not capture: those of pictures and scripts do
// not bubble.
constexpr const char* watch_script = R"((function (report) {
    addEventListener("load", function (event) {
        if (event.isTrusted)
            report(location.href);
    });
}))";

WebKitWebExtension* the_extension = nullptr;

void report_frame_complete(const char* address, gpointer page_id)
{
    // The page may have gone since the watch was set; its frames with it.
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_SIZE(page_id));
    if (!page)
        return;
    GVariant* parameters = g_variant_new_string(address ? address : "");
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(frame_complete_message, parameters), nullptr,
                                         nullptr, nullptr);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer)
{
    // The page's own document is the engine's to report.
    if (webkit_frame_is_main_frame(frame))
        return;
    auto context = GObjectPtr<JSCContext>::adopt(webkit_frame_get_js_context_for_script_world(frame, world));
    if (!context)
        return;
    auto watch = GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(context.get(), watch_script, -1));
    auto report = GObjectPtr<JSCValue>::adopt(jsc_value_new_function(
        context.get(), nullptr, G_CALLBACK(report_frame_complete), GSIZE_TO_POINTER(webkit_web_page_get_id(page)),
        nullptr, G_TYPE_NONE, 1, G_TYPE_STRING));
    auto result =
        GObjectPtr<JSCValue>::adopt(jsc_value_function_call(watch.get(), JSC_TYPE_VALUE, report.get(), G_TYPE_NONE));
}

} // namespace

void vesko::web_process::start_frame_reports(WebKitWebExtension* extension)
{
    the_extension = extension;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}

// What the frame reports of the web-process module cost: a page of 20 frames
// from a loopback server is loaded again and again in two bare views on the
// same stack, turn about. The web processes of one load the browser's module;
// those of the other load the same module without its frame reports. Each
// load is timed from load_uri() to the engine's load-finished, and the
// reports that reached the view are counted.
//
//   frames_cost MODULE_FOLDER MODULE_FOLDER_WITHOUT_FRAME_REPORTS [ROUNDS]
//
// Prints one Markdown table row a variant, then the difference of the medians.

#include "browser/gobject_ptr.h"
#include "browser/web_process/messages.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vesko::GObjectPtr;

constexpr int frame_count = 20;
constexpr int warm_up_rounds = 3;
constexpr int default_rounds = 40;
// Longer than the module's wait for a quiet page before it collects (250
// ms), with room for the collection, so that none falls into the next timed
// load.
constexpr guint pause_between_loads_ms = 400;

void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer)
{
    std::string body;
    if (g_str_equal(path, "/frames")) {
        body = "<html><head><title>frames</title></head><body>";
        for (int i = 0; i < frame_count; ++i)
            body += "<iframe src='/frame/" + std::to_string(i) + "'></iframe>";
        body += "</body></html>";
    } else {
        body = std::string("<html><body><p>") + path + "</p><script>document.body.append(location.pathname)</script></body></html>";
    }
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    soup_message_headers_append(soup_server_message_get_response_headers(message), "Cache-Control", "no-store");
    soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, body.data(), body.size());
}

struct Variant {
    explicit Variant(const char* n) : name(n) {}
    const char* name;
    GObjectPtr<WebKitWebContext> context;
    WebKitWebView* view = nullptr;
    GMainLoop* waiting = nullptr;
    int reports = 0;
    std::vector<double> load_ms;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* variant = static_cast<Variant*>(data);
    if (event == WEBKIT_LOAD_FINISHED && variant->waiting)
        g_main_loop_quit(variant->waiting);
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data)
{
    if (g_strcmp0(webkit_user_message_get_name(message), vesko::web_process::frame_complete_message) != 0)
        return FALSE;
    ++static_cast<Variant*>(data)->reports;
    return TRUE;
}

void make_view(Variant& variant, const char* module_folder, int x)
{
    variant.context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    webkit_web_context_set_sandbox_enabled(variant.context.get(), TRUE);
    // The sandbox mounts the folder where it is: it must be absolute.
    const vesko::GCharPtr folder(g_canonicalize_filename(module_folder, nullptr));
    webkit_web_context_set_web_extensions_directory(variant.context.get(), folder.get());
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 447);
    gtk_window_move(GTK_WINDOW(window), x, 0);
    variant.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(variant.context.get()));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(variant.view));
    g_signal_connect(variant.view, "load-changed", G_CALLBACK(on_load_changed), &variant);
    g_signal_connect(variant.view, "user-message-received", G_CALLBACK(on_user_message), &variant);
    gtk_widget_show_all(window);
}

gboolean quit_loop(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

void pause(guint ms)
{
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add(ms, quit_loop, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

// Milliseconds from load_uri() to load-finished.
double timed_load(Variant& variant, const std::string& address)
{
    variant.waiting = g_main_loop_new(nullptr, FALSE);
    const gint64 start = g_get_monotonic_time();
    webkit_web_view_load_uri(variant.view, address.c_str());
    g_main_loop_run(variant.waiting);
    const gint64 end = g_get_monotonic_time();
    g_main_loop_unref(variant.waiting);
    variant.waiting = nullptr;
    return static_cast<double>(end - start) / 1000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: frames_cost MODULE_FOLDER MODULE_FOLDER_WITHOUT_FRAME_REPORTS [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : default_rounds;
    gtk_init(&argc, &argv);

    auto server = GObjectPtr<SoupServer>::adopt(soup_server_new(nullptr, nullptr));
    soup_server_add_handler(server.get(), nullptr, on_request, nullptr, nullptr);
    GError* error = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    const bool listening = soup_server_listen(server.get(), address, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    g_object_unref(loopback);
    if (!listening) {
        std::fprintf(stderr, "frames_cost: cannot listen on 127.0.0.1: %s\n", error->message);
        return 1;
    }
    GSList* uris = soup_server_get_uris(server.get());
    const std::string page = std::string(g_uri_to_string(static_cast<GUri*>(uris->data))) + "frames";
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

    Variant with("with frame reports");
    Variant without("without frame reports");
    make_view(with, argv[1], 0);
    make_view(without, argv[2], 640);

    for (int round = 0; round < warm_up_rounds + rounds; ++round) {
        // Turn about, so that neither always goes first.
        Variant* order[] = {round % 2 ? &without : &with, round % 2 ? &with : &without};
        for (Variant* variant : order) {
            const int reports_before = variant->reports;
            const double ms = timed_load(*variant, page);
            pause(pause_between_loads_ms);
            if (variant == &with && variant->reports - reports_before != frame_count)
                std::fprintf(stderr, "frames_cost: round %d reported %d frames of %d\n", round,
                             variant->reports - reports_before, frame_count);
            if (round >= warm_up_rounds)
                variant->load_ms.push_back(ms);
        }
    }

    std::printf("| %d frames, %d loads each | median | min – max | frame reports |\n", frame_count, rounds);
    std::printf("|---|---|---|---|\n");
    for (Variant* variant : {&with, &without}) {
        const auto [low, high] = std::minmax_element(variant->load_ms.begin(), variant->load_ms.end());
        std::printf("| %s | %.1f ms | %.1f – %.1f ms | %d |\n", variant->name, median(variant->load_ms), *low, *high,
                    variant->reports);
    }
    const double difference = median(with.load_ms) - median(without.load_ms);
    std::printf("\nDifference of the medians: %.1f ms a page, %.2f ms a frame.\n", difference, difference / frame_count);
    return 0;
}

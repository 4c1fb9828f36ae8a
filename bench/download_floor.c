/* The floor of the download benchmark: one bare web view on the same stack,
 * as bench/floor.c makes it, opening an address that the server hands over as
 * an attachment, and saving it to PATH with no window, dialog or progress of
 * its own. With --sandbox first, the context's sandbox is on, as it always is
 * in the browser.
 *
 * It prints, on its standard output, the monotonic clock (CLOCK_MONOTONIC,
 * the clock of Python's time.monotonic(), in seconds) at two moments:
 * "destination T" when it gives the engine the file to write, and
 * "finished T" when the engine says the download is over; or "failed
 * MESSAGE". Then it stays, so that the benchmark can read what its processes
 * spent, until it is ended. */

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <string.h>

static const char* destination;

static void note(const char* what)
{
    printf("%s %.6f\n", what, g_get_monotonic_time() / 1e6);
    fflush(stdout);
}

static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data)
{
    (void)suggested;
    (void)data;
    gchar* uri = g_filename_to_uri(destination, NULL, NULL);
    webkit_download_set_allow_overwrite(download, TRUE);
    note("destination");
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

static void on_failed(WebKitDownload* download, GError* error, gpointer data)
{
    (void)download;
    (void)data;
    printf("failed %s\n", error->message);
    fflush(stdout);
}

static void on_finished(WebKitDownload* download, gpointer data)
{
    (void)download;
    (void)data;
    note("finished");
}

static void on_download_started(WebKitWebContext* context, WebKitDownload* download, gpointer data)
{
    (void)context;
    (void)data;
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), NULL);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), NULL);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), NULL);
}

int main(int argc, char** argv)
{
    const gboolean sandbox = argc == 4 && strcmp(argv[1], "--sandbox") == 0;
    if (argc != 3 && !sandbox) {
        fprintf(stderr, "usage: download_floor [--sandbox] ADDRESS PATH\n");
        return 2;
    }
    const char* address = argv[argc - 2];
    destination = argv[argc - 1];
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 649, 447);
    WebKitWebContext* context = webkit_web_context_get_default();
    if (sandbox)
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), NULL);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));

    gtk_main();
    return 0;
}

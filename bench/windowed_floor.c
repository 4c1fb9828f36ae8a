/* The windowed floor: the best floor (floor.c --sandbox, the same view with
 * the sandbox on, run with the same renderer settings) inside a plain window
 * that carries the chrome a browser window has, built the straightforward way
 * before the view: a menu bar of five menus (25 items, Chinese captions with
 * mnemonics), a toolbar of ten buttons with theme icons and tooltips, an
 * address row ("地址:", an entry holding the address, "转到"), the view, and a
 * status bar saying "就绪". The entry has the focus, as the browser's Address
 * box has. None of the items or buttons does anything: what the window costs
 * is what is measured, not what it can do.
 *
 * Like the floor: a 649 x 447 window, presented so that it is the active
 * window, and "load ADDRESS" lines on its standard input open ADDRESS with
 * webkit_web_view_load_uri() (the entry shows ADDRESS, as an address box
 * would). Nothing else is read or done; end of input leaves the window as it
 * is. */

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <string.h>

typedef struct {
    WebKitWebView* view;
    GtkEntry* entry;
} Page;

typedef struct {
    const char* caption; /* "-" for a separator */
    guint key;           /* with Ctrl, or 0 */
} Item;

typedef struct {
    const char* title;
    Item items[10]; /* up to the first without a caption */
} Menu;

static const Menu menus[] = {
    {"文件(_F)",
     {{"新建窗口(_N)", 0}, {"打开(_O)...", GDK_KEY_o}, {"另存为(_A)...", 0}, {"-", 0}, {"页面设置(_U)...", 0},
      {"打印预览(_V)", 0}, {"打印(_P)...", GDK_KEY_p}, {"-", 0}, {"退出(_X)", 0}}},
    {"编辑(_E)", {{"剪切(_T)", 0}, {"复制(_C)", 0}, {"粘贴(_P)", 0}, {"-", 0}, {"全选(_A)", 0}, {"查找(_F)...", 0}}},
    {"查看(_V)",
     {{"工具栏(_T)", 0}, {"状态栏(_B)", 0}, {"-", 0}, {"停止(_S)", 0}, {"刷新(_R)", 0}, {"放大(_I)", 0},
      {"缩小(_O)", 0}}},
    {"收藏(_A)", {{"添加到收藏夹(_A)...", 0}, {"整理收藏夹(_O)...", 0}, {"-", 0}, {"首页(_H)", 0}}},
    {"帮助(_H)", {{"帮助主题(_H)", 0}, {"快捷键(_K)", 0}, {"检查更新(_U)", 0}, {"-", 0}, {"关于 Vesko浏览器(_A)", 0}}},
};

typedef struct {
    const char* icon;
    const char* tooltip;
} Button;

static const Button buttons[] = {
    {"go-previous", "后退"}, {"go-next", "前进"},        {"process-stop", "停止"},    {"view-refresh", "刷新"},
    {"go-home", "首页"},     {"edit-find", "查找"},      {"document-print", "打印"},  {"zoom-in", "放大"},
    {"zoom-out", "缩小"},    {"help-about", "关于"},
};

static GtkWidget* menu_bar(GtkAccelGroup* accelerators)
{
    GtkWidget* bar = gtk_menu_bar_new();
    for (size_t m = 0; m < G_N_ELEMENTS(menus); ++m) {
        GtkWidget* title = gtk_menu_item_new_with_mnemonic(menus[m].title);
        GtkWidget* menu = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
        for (const Item* i = menus[m].items; i < menus[m].items + G_N_ELEMENTS(menus[m].items) && i->caption; ++i) {
            GtkWidget* item = strcmp(i->caption, "-") == 0 ? gtk_separator_menu_item_new()
                                                           : gtk_menu_item_new_with_mnemonic(i->caption);
            if (i->key)
                gtk_widget_add_accelerator(item, "activate", accelerators, i->key, GDK_CONTROL_MASK,
                                           GTK_ACCEL_VISIBLE);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    }
    return bar;
}

static GtkWidget* toolbar(void)
{
    GtkWidget* bar = gtk_toolbar_new();
    gtk_toolbar_set_style(GTK_TOOLBAR(bar), GTK_TOOLBAR_ICONS);
    for (size_t b = 0; b < G_N_ELEMENTS(buttons); ++b) {
        GtkWidget* picture = gtk_image_new_from_icon_name(buttons[b].icon, GTK_ICON_SIZE_LARGE_TOOLBAR);
        GtkToolItem* button = gtk_tool_button_new(picture, buttons[b].tooltip);
        gtk_tool_item_set_tooltip_text(button, buttons[b].tooltip);
        gtk_toolbar_insert(GTK_TOOLBAR(bar), button, -1);
    }
    return bar;
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data)
{
    Page* page = data;
    if (condition & G_IO_IN) {
        gchar* line = NULL;
        gsize length = 0;
        GIOStatus status = g_io_channel_read_line(channel, &line, &length, NULL, NULL);
        if (status == G_IO_STATUS_NORMAL && line) {
            g_strchomp(line);
            if (g_str_has_prefix(line, "load ")) {
                const char* address = line + strlen("load ");
                gtk_entry_set_text(page->entry, address);
                webkit_web_view_load_uri(page->view, address);
            }
        }
        g_free(line);
        if (status == G_IO_STATUS_NORMAL || status == G_IO_STATUS_AGAIN)
            return G_SOURCE_CONTINUE;
    }
    return G_SOURCE_REMOVE; /* end of input or an error: stop watching */
}

#ifdef VESKO_STARTUP_MARKS
/* The same marks as the browser's (browser/startup_marks.h), at the same
 * steps, so that the benchmark can set the two side by side. */
static void mark(const char* step)
{
    fprintf(stderr, "vesko-startup %lld %s\n", (long long)g_get_monotonic_time(), step);
}

static gboolean first_draw(GtkWidget* widget, cairo_t* cr, gpointer step)
{
    (void)cr;
    mark(step);
    g_signal_handlers_disconnect_by_func(widget, (gpointer)first_draw, step);
    return FALSE;
}
#define mark_first_draw(widget, step) g_signal_connect(widget, "draw", G_CALLBACK(first_draw), (gpointer)(step))
#else
#define mark(step) ((void)0)
#define mark_first_draw(widget, step) ((void)0)
#endif

int main(int argc, char** argv)
{
    mark("main");
    if (argc != 2) {
        fprintf(stderr, "usage: windowed_floor ADDRESS   (then \"load ADDRESS\" lines on stdin)\n");
        return 2;
    }
    const char* address = argv[1];
    gtk_init(&argc, &argv);
    mark("toolkit");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 649, 447);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window), accelerators);

    /* The chrome, top to bottom, before the view. */
    GtkWidget* menus_bar = menu_bar(accelerators);
    mark("window: menu bar");
    GtkWidget* buttons_bar = toolbar();

    GtkWidget* address_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), address);
    gtk_box_pack_start(GTK_BOX(address_row), gtk_label_new("地址:"), FALSE, FALSE, 4);
    gtk_box_pack_start(GTK_BOX(address_row), entry, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(address_row), gtk_label_new("转到"), FALSE, FALSE, 4);

    GtkWidget* status_bar = gtk_statusbar_new();
    gtk_statusbar_push(GTK_STATUSBAR(status_bar), gtk_statusbar_get_context_id(GTK_STATUSBAR(status_bar), "page"),
                       "就绪");

    /* The view as the best floor has it: the default context with its
     * sandbox on, set before the context's first web process starts. */
    mark("window: toolbar and controls");
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    mark("engine context");
    GtkWidget* view = webkit_web_view_new_with_context(context);
    mark("window: pane");

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(column), menus_bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), buttons_bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), address_row, FALSE, FALSE, 2);
    gtk_box_pack_start(GTK_BOX(column), view, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(column), status_bar, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    mark("page asked of the engine");
    mark_first_draw(window, "window drawn");
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    /* As any program presents its main window: shown and given the focus. */
    gtk_window_present(GTK_WINDOW(window));
    mark("window shown");

    Page page = {WEBKIT_WEB_VIEW(view), GTK_ENTRY(entry)};
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input, &page);
    g_io_channel_unref(input);

    gtk_main();
    return 0;
}

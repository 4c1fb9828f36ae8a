// The windowed floor: the best floor (floor.c --sandbox, the same view with
// the sandbox on, run with the same renderer settings) inside a plain gtkmm
// window, as the browser's is on this stack, that carries the chrome a
// browser window has, built the straightforward way before the view: a menu
// bar of five menus (25 items, Chinese captions with mnemonics), a toolbar of
// ten buttons with theme icons and tooltips, an address row ("地址:", an
// entry holding the address, "转到"), the view, and a status bar saying
// "就绪". The entry has the focus, as the browser's Address box has. None of
// the items or buttons does anything: what the window costs is what is
// measured, not what it can do.
//
// Like the floor: a 649 x 447 window, presented so that it is the active
// window, and "load ADDRESS" lines on its standard input open ADDRESS with
// webkit_web_view_load_uri() (the entry shows ADDRESS, as an address box
// would). Nothing else is read or done; end of input leaves the window as it
// is. Built with VESKO_STARTUP_MARKS, it marks the steps of its start as the
// browser does (browser/startup_marks.h).

#include "browser/startup_marks.h"

#include <gtkmm/accelgroup.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/statusbar.h>
#include <gtkmm/toolbar.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Item {
    const char* caption; // "-" for a separator
    guint key;           // with Ctrl, or 0
};

struct Menu {
    const char* title;
    std::vector<Item> items;
};

const Menu menus[] = {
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

struct Button {
    const char* icon;
    const char* tooltip;
};

const Button buttons[] = {
    {"go-previous", "后退"}, {"go-next", "前进"},   {"process-stop", "停止"},   {"view-refresh", "刷新"},
    {"go-home", "首页"},     {"edit-find", "查找"}, {"document-print", "打印"}, {"zoom-in", "放大"},
    {"zoom-out", "缩小"},    {"help-about", "关于"},
};

class FloorWindow : public Gtk::Window {
public:
    explicit FloorWindow(const std::string& address)
    {
        set_default_size(649, 447);
        m_accelerators = Gtk::AccelGroup::create();
        add_accel_group(m_accelerators);

        // The chrome, top to bottom, before the view.
        for (const Menu& m : menus) {
            auto* title = Gtk::manage(new Gtk::MenuItem(m.title, true));
            auto* menu = Gtk::manage(new Gtk::Menu());
            menu->set_accel_group(m_accelerators);
            for (const Item& i : m.items) {
                Gtk::MenuItem* item = std::strcmp(i.caption, "-") == 0
                                          ? Gtk::manage(new Gtk::SeparatorMenuItem())
                                          : Gtk::manage(new Gtk::MenuItem(i.caption, true));
                if (i.key)
                    item->add_accelerator("activate", m_accelerators, i.key, Gdk::CONTROL_MASK,
                                          Gtk::ACCEL_VISIBLE);
                menu->append(*item);
            }
            title->set_submenu(*menu);
            m_menu_bar.append(*title);
        }
        vesko::startup_mark("window: menu bar");
        m_toolbar.set_toolbar_style(Gtk::TOOLBAR_ICONS);
        for (const Button& b : buttons) {
            auto* picture = Gtk::manage(new Gtk::Image());
            picture->set_from_icon_name(b.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
            auto* button = Gtk::manage(new Gtk::ToolButton(*picture, b.tooltip));
            button->set_tooltip_text(b.tooltip);
            m_toolbar.append(*button);
        }
        m_entry.set_text(address);
        m_address_row.pack_start(m_address_label, Gtk::PACK_SHRINK, 4);
        m_address_row.pack_start(m_entry, Gtk::PACK_EXPAND_WIDGET);
        m_address_row.pack_start(m_go_label, Gtk::PACK_SHRINK, 4);
        m_status_bar.push("就绪");
        vesko::startup_mark("window: toolbar and controls");

        // The view as the best floor has it: the default context with its
        // sandbox on, set before the context's first web process starts.
        WebKitWebContext* context = webkit_web_context_get_default();
        webkit_web_context_set_sandbox_enabled(context, TRUE);
        vesko::startup_mark("engine context");
        m_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
        vesko::startup_mark("window: pane");

        m_column.pack_start(m_menu_bar, Gtk::PACK_SHRINK);
        m_column.pack_start(m_toolbar, Gtk::PACK_SHRINK);
        m_column.pack_start(m_address_row, Gtk::PACK_SHRINK, 2);
        gtk_box_pack_start(m_column.gobj(), GTK_WIDGET(m_view), TRUE, TRUE, 0);
        m_column.pack_start(m_status_bar, Gtk::PACK_SHRINK);
        add(m_column);
        load(address);
        vesko::startup_mark("page asked of the engine");
    }

    void load(const std::string& address)
    {
        m_entry.set_text(address);
        webkit_web_view_load_uri(m_view, address.c_str());
    }

    void start()
    {
        show_all();
        m_entry.grab_focus();
        // As any program presents its main window: shown and given the focus.
        present();
    }

private:
    Glib::RefPtr<Gtk::AccelGroup> m_accelerators;
    Gtk::Box m_column{Gtk::ORIENTATION_VERTICAL};
    Gtk::MenuBar m_menu_bar;
    Gtk::Toolbar m_toolbar;
    Gtk::Box m_address_row{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Label m_address_label{"地址:"};
    Gtk::Entry m_entry;
    Gtk::Label m_go_label{"转到"};
    Gtk::Statusbar m_status_bar;
    WebKitWebView* m_view = nullptr;
};

gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data)
{
    auto* window = static_cast<FloorWindow*>(data);
    if (condition & G_IO_IN) {
        gchar* line = nullptr;
        gsize length = 0;
        const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
        if (status == G_IO_STATUS_NORMAL && line) {
            g_strchomp(line);
            if (g_str_has_prefix(line, "load "))
                window->load(line + std::strlen("load "));
        }
        g_free(line);
        if (status == G_IO_STATUS_NORMAL || status == G_IO_STATUS_AGAIN)
            return G_SOURCE_CONTINUE;
    }
    return G_SOURCE_REMOVE; // end of input or an error: stop watching
}

} // namespace

int main(int argc, char** argv)
{
    vesko::startup_mark("main");
    if (argc != 2) {
        std::fprintf(stderr, "usage: windowed_floor ADDRESS   (then \"load ADDRESS\" lines on stdin)\n");
        return 2;
    }
    Gtk::Main kit(argc, argv);
    vesko::startup_mark("toolkit");
    FloorWindow window(argv[1]);
    vesko::startup_mark("window built");
    vesko::startup_mark_first_draw(window.gobj(), "window drawn");
    window.start();
    vesko::startup_mark("window shown");

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, &window);
    g_io_channel_unref(input);

    Gtk::Main::run(window);
    return 0;
}

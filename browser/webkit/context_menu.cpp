#include "browser/webkit/context_menu.h"

#include "browser/gobject_ptr.h"
#include "browser/rules/chinese_text.h"

#include <vector>

namespace vesko {

namespace {

std::string label_of(WebKitContextMenuItem* item)
{
    GtkAction* action = webkit_context_menu_item_get_action(item);
    return action ? to_string(gtk_action_get_label(action)) : std::string();
}

void drop_stray_separators(WebKitContextMenu* menu)
{
    std::vector<WebKitContextMenuItem*> stray;
    bool after_item = false; // a separator here would close a group
    WebKitContextMenuItem* pending = nullptr;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        if (!webkit_context_menu_item_is_separator(item)) {
            after_item = true;
            pending = nullptr;
        } else if (!after_item || pending) {
            stray.push_back(item);
        } else {
            pending = item;
        }
    }
    if (pending)
        stray.push_back(pending);
    for (WebKitContextMenuItem* item : stray)
        webkit_context_menu_remove(menu, item);
}

} // namespace

void keep_chinese_items(WebKitContextMenu* menu)
{
    std::vector<WebKitContextMenuItem*> untranslated;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        if (webkit_context_menu_item_is_separator(item))
            continue;
        if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item))
            keep_chinese_items(submenu);
        if (!reads_as_chinese(label_of(item)))
            untranslated.push_back(item);
    }
    for (WebKitContextMenuItem* item : untranslated)
        webkit_context_menu_remove(menu, item);
    drop_stray_separators(menu);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    keep_chinese_items(menu);
    // Nothing left to offer: no empty menu is shown.
    return webkit_context_menu_get_n_items(menu) == 0;
}

} // namespace vesko

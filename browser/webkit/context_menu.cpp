#include "browser/webkit/context_menu.h"

#include "browser/gobject_ptr.h"
#include "browser/rules/chinese_text.h"
#include "browser/rules/encoding_detection.h"
#include "browser/webkit/page_encoding.h"

#include <memory>
#include <string>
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

// An item of the encoding submenu: checked where `checked`; the page's
// choice is made from the loop once the menu has gone.
WebKitContextMenuItem* encoding_item(PageEncoding& encoding, const EncodingChoice& choice, bool checked)
{
    struct Choice {
        std::weak_ptr<PageEncoding*> page;
        std::string encoding;
    };
    // The engine's menu shows an action with a true or false state as a
    // check item, and takes no other state.
    // Each its own name: the menu finds the actions of its items by name.
    const std::string name = std::string("page-encoding-") + (*choice.encoding ? choice.encoding : "automatic");
    const GObjectPtr<GSimpleAction> action = GObjectPtr<GSimpleAction>::adopt(
        g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(checked)));
    g_signal_connect_data(
        action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
            const auto* choice = static_cast<Choice*>(data);
            if (const std::shared_ptr<PageEncoding*> page = choice->page.lock())
                (*page)->choose_later(choice->encoding);
        }),
        new Choice{encoding.token(), choice.encoding},
        [](gpointer data, GClosure*) { delete static_cast<Choice*>(data); }, G_CONNECT_DEFAULT);
    // The menu reads "_" as the mark of a mnemonic: "Shift_JIS" needs it twice.
    std::string label;
    for (const char* c = choice.caption; *c; ++c)
        label += *c == '_' ? std::string("__") : std::string(1, *c);
    return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label.c_str(), nullptr);
}

} // namespace

void add_encoding_menu(WebKitContextMenu* menu, PageEncoding& encoding)
{
    WebKitContextMenu* submenu = webkit_context_menu_new();
    for (const EncodingChoice& choice : encoding_choices) {
        const bool automatic = *choice.encoding == '\0';
        webkit_context_menu_append(submenu, encoding_item(encoding, choice,
                                                          automatic ? encoding.automatic()
                                                                    : encoding.in_use() == choice.encoding));
        if (automatic)
            webkit_context_menu_append(submenu, webkit_context_menu_item_new_separator());
    }
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu("编码", submenu));
    g_object_unref(submenu); // the item holds it now
}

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

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer encoding)
{
    keep_chinese_items(menu);
    // On the page itself, not on what is in it: a link, a picture, a field.
    constexpr guint in_page = WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK | WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE |
                              WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA | WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE |
                              WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION;
    if (encoding && hit && (webkit_hit_test_result_get_context(hit) & in_page) == 0)
        add_encoding_menu(menu, *static_cast<PageEncoding*>(encoding));
    // Nothing left to offer: no empty menu is shown.
    return webkit_context_menu_get_n_items(menu) == 0;
}

} // namespace vesko

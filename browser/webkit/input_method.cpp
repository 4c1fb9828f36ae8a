/*
 * Subclasses the engine's WebKitInputMethodContext and carries each of the engine's calls (keys,
 * focus, caret area, surrounding text, preedit) to a GtkIMMulticontext it owns, while that
 * context's signals go back out as the engine's. Each instance's C++ state lives in a heap
 * InputMethodState made in init and deleted in finalize. The client window handed to GTK is the
 * view's realized toplevel; it is brought up to date on each key, focus in and caret move, and
 * dropped when the view unrealizes. Caret places are corrected by the page's scroll, which is
 * fetched by running a short script in the view.
 */
#include "browser/webkit/input_method.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace vesko {
namespace {

// What the context keeps besides its GObject parts.
struct InputMethodState {
    // Its handlers are connected with the wrapper as their data, so finalize can disconnect all of
    // them in one call.
    GtkIMContext* im = nullptr;  // owned: GTK's choice of input method
    // Registered as a GObject weak pointer, so it turns null once the view is destroyed; every use
    // checks it first.
    GtkWidget* view = nullptr;   // weak: the view owns the context
    // Kept so that gtk_im_context_set_client_window is called only when the window really changes;
    // null while the view is unrealized.
    GdkWindow* client = nullptr; // the window the input method works in
    std::string surrounding;     // the field's text around the caret, as the page last told it
    // A byte index into surrounding, never past its end (notify_surrounding clamps it).
    guint cursor_index = 0;
    GdkRectangle caret{};        // as the engine tells it: see notify_cursor_area()
    // Both start at 0, so on a page already scrolled the first placement is off until the script's
    // answer arrives.
    int scroll_x = 0;            // the page's scroll, as last asked
    int scroll_y = 0;
};

} // namespace
} // namespace vesko

extern "C" {

// The parent must come first so GObject casts to the engine's type work; the C++ state sits behind
// a pointer so this struct stays plain C and the state's members are still constructed.
struct VeskoInputMethodContext {
    WebKitInputMethodContext parent;
    vesko::InputMethodState* state;
};

struct VeskoInputMethodContextClass {
    WebKitInputMethodContextClass parent_class;
};

// Also gives vesko_input_method_context_parent_class, which finalize chains up to.
G_DEFINE_TYPE(VeskoInputMethodContext, vesko_input_method_context, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

} // extern "C"

namespace vesko {
namespace {

// Valid only for instances of this type; every GTK signal handler below is connected with the
// wrapper as its data, which is what makes the cast hold.
InputMethodState& state_of(gpointer context)
{
    return *reinterpret_cast<VeskoInputMethodContext*>(context)->state;
}

GtkIMContext* im_of(WebKitInputMethodContext* context)
{
    return state_of(context).im;
}

// The view's toplevel window: always a native X window, which the X input
// method may use without turning any of GTK's client-side windows native.
GdkWindow* toplevel_window(GtkWidget* view)
{
    // Null once the view has been destroyed (the weak pointer cleared it).
    if (!view)
        return nullptr;
    GtkWidget* toplevel = gtk_widget_get_toplevel(view);
    // gtk_widget_get_toplevel returns the widget itself when it is in no toplevel, and an
    // unrealized toplevel has no GdkWindow to give.
    if (!gtk_widget_is_toplevel(toplevel) || !gtk_widget_get_realized(toplevel))
        return nullptr;
    return gtk_widget_get_window(toplevel);
}

// Follows the view into whatever window holds it now.
GdkWindow* sync_client_window(InputMethodState& state)
{
    GdkWindow* window = toplevel_window(state.view);
    // Comparing first avoids calling into GTK on every key and caret move.
    if (window != state.client) {
        state.client = window;
        gtk_im_context_set_client_window(state.im, window);
    }
    return window;
}

// The toplevel's window may go away with the view; forgetting it here makes the next sync hand GTK
// the window again once the view is realized.
void on_view_unrealize(GtkWidget*, gpointer context)
{
    InputMethodState& state = state_of(context);
    state.client = nullptr;
    gtk_im_context_set_client_window(state.im, nullptr);
}

// GTK's signals, passed on as the engine's.
void on_preedit_start(GtkIMContext*, gpointer context)
{
    g_signal_emit_by_name(context, "preedit-started");
}

void on_preedit_changed(GtkIMContext*, gpointer context)
{
    g_signal_emit_by_name(context, "preedit-changed");
}

void on_preedit_end(GtkIMContext*, gpointer context)
{
    g_signal_emit_by_name(context, "preedit-finished");
}

void on_commit(GtkIMContext*, const char* text, gpointer context)
{
    g_signal_emit_by_name(context, "committed", text);
}

// Answers GTK from what the page last told, in bytes with the caret as a byte index; TRUE tells
// GTK the request was answered.
gboolean on_retrieve_surrounding(GtkIMContext* im, gpointer context)
{
    const InputMethodState& state = state_of(context);
    gtk_im_context_set_surrounding(im, state.surrounding.c_str(), static_cast<int>(state.surrounding.size()),
                                   static_cast<int>(state.cursor_index));
    return TRUE;
}

// Offset and count are in characters, relative to the caret, and are passed to the engine
// unchanged; returning TRUE tells GTK the deletion is taken care of.
gboolean on_delete_surrounding(GtkIMContext*, int offset, int n_chars, gpointer context)
{
    g_signal_emit_by_name(context, "delete-surrounding", offset, static_cast<guint>(n_chars));
    return TRUE;
}

GtkInputPurpose gtk_purpose(WebKitInputPurpose purpose)
{
    switch (purpose) {
    case WEBKIT_INPUT_PURPOSE_DIGITS: return GTK_INPUT_PURPOSE_DIGITS;
    case WEBKIT_INPUT_PURPOSE_NUMBER: return GTK_INPUT_PURPOSE_NUMBER;
    case WEBKIT_INPUT_PURPOSE_PHONE: return GTK_INPUT_PURPOSE_PHONE;
    case WEBKIT_INPUT_PURPOSE_URL: return GTK_INPUT_PURPOSE_URL;
    case WEBKIT_INPUT_PURPOSE_EMAIL: return GTK_INPUT_PURPOSE_EMAIL;
    case WEBKIT_INPUT_PURPOSE_PASSWORD: return GTK_INPUT_PURPOSE_PASSWORD;
    // Any other purpose, the engine's free form among them, is free form for GTK.
    default: return GTK_INPUT_PURPOSE_FREE_FORM;
    }
}

GtkInputHints gtk_hints(WebKitInputHints hints)
{
    // Each flag is mapped on its own, with no assumption that the two enums share bit values;
    // engine hints without a GTK counterpart are dropped.
    unsigned out = GTK_INPUT_HINT_NONE;
    if (hints & WEBKIT_INPUT_HINT_SPELLCHECK)
        out |= GTK_INPUT_HINT_SPELLCHECK;
    if (hints & WEBKIT_INPUT_HINT_LOWERCASE)
        out |= GTK_INPUT_HINT_LOWERCASE;
    if (hints & WEBKIT_INPUT_HINT_UPPERCASE_CHARS)
        out |= GTK_INPUT_HINT_UPPERCASE_CHARS;
    if (hints & WEBKIT_INPUT_HINT_UPPERCASE_WORDS)
        out |= GTK_INPUT_HINT_UPPERCASE_WORDS;
    if (hints & WEBKIT_INPUT_HINT_UPPERCASE_SENTENCES)
        out |= GTK_INPUT_HINT_UPPERCASE_SENTENCES;
    if (hints & WEBKIT_INPUT_HINT_INHIBIT_OSK)
        out |= GTK_INPUT_HINT_INHIBIT_OSK;
    return static_cast<GtkInputHints>(out);
}

// A password field takes no input method: the framework switches itself off.
void on_purpose_or_hints(GObject* object, GParamSpec*, gpointer)
{
    auto* context = WEBKIT_INPUT_METHOD_CONTEXT(object);
    // Connected to both notify signals, this sets both properties on each change of either, so GTK
    // always sees the pair as the engine has it.
    g_object_set(im_of(context), "input-purpose",
                 gtk_purpose(webkit_input_method_context_get_input_purpose(context)), "input-hints",
                 gtk_hints(webkit_input_method_context_get_input_hints(context)), nullptr);
}

void set_enable_preedit(WebKitInputMethodContext* context, gboolean enabled)
{
    gtk_im_context_set_use_preedit(im_of(context), enabled);
}

// The preedit's underlines, from GTK's attributes in bytes to the engine's in
// characters; a framework that marks nothing still gets its text underlined.
GList* underlines_of(const char* text, PangoAttrList* attributes)
{
    GList* underlines = nullptr;
    const glong length = g_utf8_strlen(text, -1);
    // Example: in "你好" (6 bytes), an underline from byte 3 to byte 6 becomes characters 1 to 2. An
    // end index past the text, which Pango uses for attributes that run to the end, is clamped to
    // the byte length first.
    auto offset = [&](guint index) {
        const std::size_t bytes = std::char_traits<char>::length(text);
        return static_cast<guint>(g_utf8_pointer_to_offset(text, text + std::min<std::size_t>(index, bytes)));
    };
    if (attributes) {
        // Pango hands back copies of the attributes, so each is destroyed here and the list is
        // freed, whether it was used or not.
        GSList* all = pango_attr_list_get_attributes(attributes);
        for (GSList* item = all; item; item = item->next) {
            auto* attribute = static_cast<PangoAttribute*>(item->data);
            if (attribute->klass->type == PANGO_ATTR_UNDERLINE &&
                reinterpret_cast<PangoAttrInt*>(attribute)->value != PANGO_UNDERLINE_NONE)
                underlines = g_list_append(
                    underlines, webkit_input_method_underline_new(offset(attribute->start_index), offset(attribute->end_index)));
            pango_attribute_destroy(attribute);
        }
        g_slist_free(all);
    }
    // Example: a two-character preedit with no underline attribute gets one underline over
    // characters 0 to 2.
    if (!underlines && length > 0)
        underlines = g_list_append(underlines, webkit_input_method_underline_new(0, static_cast<guint>(length)));
    return underlines;
}

// Any of the out pointers may be null; the text goes to the caller only when asked for, otherwise
// it is freed here.
void get_preedit(WebKitInputMethodContext* context, char** text, GList** underlines, guint* cursor_offset)
{
    char* preedit = nullptr;
    PangoAttrList* attributes = nullptr;
    int cursor = 0;
    gtk_im_context_get_preedit_string(im_of(context), &preedit, &attributes, &cursor);
    // Computed before the text is handed over or freed, since it reads the preedit string.
    if (underlines)
        *underlines = underlines_of(preedit ? preedit : "", attributes);
    if (cursor_offset)
        *cursor_offset = static_cast<guint>(std::max(cursor, 0));
    if (text)
        *text = preedit;
    else
        g_free(preedit);
    if (attributes)
        pango_attr_list_unref(attributes);
}

gboolean filter_key_event(WebKitInputMethodContext* context, GdkEventKey* event)
{
    InputMethodState& state = state_of(context);
    GdkWindow* client = sync_client_window(state);
    // With no realized toplevel, or a key already from the toplevel, the event goes to GTK
    // unchanged.
    if (!client || event->window == client)
        return gtk_im_context_filter_keypress(state.im, event);
    // The X input method takes the key's window for its own: given the view's
    // window, it would make that native. The key is the same from the toplevel.
    GdkEvent* copy = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    // The copy holds its own reference to the view's window: it is released before the toplevel is
    // put in its place, and gdk_event_free then releases the toplevel's reference taken here.
    if (copy->key.window)
        g_object_unref(copy->key.window);
    copy->key.window = GDK_WINDOW(g_object_ref(client));
    const gboolean handled = gtk_im_context_filter_keypress(state.im, &copy->key);
    gdk_event_free(copy);
    return handled;
}

void notify_focus_in(WebKitInputMethodContext* context)
{
    InputMethodState& state = state_of(context);
    // Syncing first makes sure the input method has its window before it is told of focus.
    sync_client_window(state);
    gtk_im_context_focus_in(state.im);
}

void notify_focus_out(WebKitInputMethodContext* context)
{
    gtk_im_context_focus_out(im_of(context));
}

// Example: a caret the engine reports at y = 500 on a page scrolled by 200 is placed at y = 300.
void place_caret(InputMethodState& state)
{
    GdkRectangle area = state.caret;
    area.x -= state.scroll_x;
    area.y -= state.scroll_y;
    gtk_im_context_set_cursor_location(state.im, &area);
}

// Finishes the scroll script started by notify_cursor_area and always releases the reference that
// call took on the context. The answer is ignored on error, on a non-string result, or when the
// view has since been destroyed or differs; the caret is placed again only when the scroll differs
// from the one it was already placed with.
void on_scroll_answered(GObject* view, GAsyncResult* result, gpointer context)
{
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    InputMethodState& state = state_of(context);
    if (value && jsc_value_is_string(value) && state.view == GTK_WIDGET(view)) {
        char* text = jsc_value_to_string(value);
        int x = 0, y = 0;
        if (std::sscanf(text, "%d,%d", &x, &y) == 2 && (x != state.scroll_x || y != state.scroll_y)) {
            state.scroll_x = x;
            state.scroll_y = y;
            place_caret(state);
        }
        g_free(text);
    }
    if (value)
        g_object_unref(value);
    g_clear_error(&error);
    g_object_unref(context);
}

// The engine gives the caret in its toplevel window's coordinates, but
// counts the page's scroll in: a field on a page scrolled by 200 pixels had
// its candidate list 200 pixels below it. The caret is placed at once with
// the scroll last known, and again once the page has told its scroll now.
void notify_cursor_area(WebKitInputMethodContext* context, int x, int y, int width, int height)
{
    InputMethodState& state = state_of(context);
    // No window, no placement: the rectangle would have nothing to be relative to.
    if (!sync_client_window(state))
        return;
    state.caret = {x, y, width, height};
    place_caret(state);
    // The script answers with the scroll rounded, as "x,y", and runs in a script world of its own
    // name rather than the page's default one.
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(state.view), "`${Math.round(scrollX)},${Math.round(scrollY)}`", -1,
                                        "vesko-input-method", nullptr, nullptr, &on_scroll_answered,
                                        g_object_ref(context));
}

// Stores what the page tells so the retrieve-surrounding handler can answer later, and hands it to
// GTK at once as well. A null text counts as empty; the caret is clamped, so a caret at 10 in 6
// bytes of text becomes 6. The last argument is not used.
void notify_surrounding(WebKitInputMethodContext* context, const char* text, guint length, guint cursor_index,
                        guint)
{
    InputMethodState& state = state_of(context);
    state.surrounding.assign(text ? text : "", text ? length : 0);
    state.cursor_index = std::min<guint>(cursor_index, static_cast<guint>(state.surrounding.size()));
    gtk_im_context_set_surrounding(state.im, state.surrounding.c_str(), static_cast<int>(state.surrounding.size()),
                                   static_cast<int>(state.cursor_index));
}

void reset(WebKitInputMethodContext* context)
{
    gtk_im_context_reset(im_of(context));
}

} // namespace
} // namespace vesko

extern "C" {

// The view's handlers go first, and its weak pointer is removed so the view cannot write into the
// state about to be deleted; GTK's handlers are disconnected before the window is cleared and the
// context released, so no signal reaches this half-destroyed object.
static void vesko_input_method_context_finalize(GObject* object)
{
    vesko::InputMethodState* state = reinterpret_cast<VeskoInputMethodContext*>(object)->state;
    if (state->view) {
        g_signal_handlers_disconnect_by_data(state->view, object);
        g_object_remove_weak_pointer(G_OBJECT(state->view), reinterpret_cast<gpointer*>(&state->view));
    }
    g_signal_handlers_disconnect_by_data(state->im, object);
    gtk_im_context_set_client_window(state->im, nullptr);
    g_object_unref(state->im);
    delete state;
    G_OBJECT_CLASS(vesko_input_method_context_parent_class)->finalize(object);
}

// Fills in the engine's virtual calls with the functions above; any left unset stay as the parent
// class has them.
static void vesko_input_method_context_class_init(VeskoInputMethodContextClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = vesko_input_method_context_finalize;
    WebKitInputMethodContextClass* context = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
    context->set_enable_preedit = vesko::set_enable_preedit;
    context->get_preedit = vesko::get_preedit;
    context->filter_key_event = vesko::filter_key_event;
    context->notify_focus_in = vesko::notify_focus_in;
    context->notify_focus_out = vesko::notify_focus_out;
    context->notify_cursor_area = vesko::notify_cursor_area;
    context->notify_surrounding = vesko::notify_surrounding;
    context->reset = vesko::reset;
}

static void vesko_input_method_context_init(VeskoInputMethodContext* self)
{
    self->state = new vesko::InputMethodState;
    GtkIMContext* im = gtk_im_multicontext_new();
    self->state->im = im;
    g_signal_connect(im, "preedit-start", G_CALLBACK(vesko::on_preedit_start), self);
    g_signal_connect(im, "preedit-changed", G_CALLBACK(vesko::on_preedit_changed), self);
    g_signal_connect(im, "preedit-end", G_CALLBACK(vesko::on_preedit_end), self);
    g_signal_connect(im, "commit", G_CALLBACK(vesko::on_commit), self);
    g_signal_connect(im, "retrieve-surrounding", G_CALLBACK(vesko::on_retrieve_surrounding), self);
    g_signal_connect(im, "delete-surrounding", G_CALLBACK(vesko::on_delete_surrounding), self);
    // These handlers get no data: they read purpose and hints from the object that sent the
    // notification.
    g_signal_connect(self, "notify::input-purpose", G_CALLBACK(vesko::on_purpose_or_hints), nullptr);
    g_signal_connect(self, "notify::input-hints", G_CALLBACK(vesko::on_purpose_or_hints), nullptr);
}

} // extern "C"

namespace vesko {

// The weak pointer nulls the state's view when the view dies; the unrealize handler carries the
// context as its data, so finalize's disconnect by data removes it too.
WebKitInputMethodContext* new_input_method_context(WebKitWebView* view)
{
    auto* context = static_cast<VeskoInputMethodContext*>(g_object_new(vesko_input_method_context_get_type(), nullptr));
    context->state->view = GTK_WIDGET(view);
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&context->state->view));
    g_signal_connect(view, "unrealize", G_CALLBACK(on_view_unrealize), context);
    return WEBKIT_INPUT_METHOD_CONTEXT(context);
}

} // namespace vesko

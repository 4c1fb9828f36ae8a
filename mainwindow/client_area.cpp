/*
 * Lays out a GTK container's children by hand: docked bars are stretched to full width along the
 * top or bottom edge on every allocation, and every other child keeps the rectangle given through
 * put or set_child_size. The area requests a size of zero, so the window never grows to fit a
 * child. fill_with hands the whole allocation to one child and hides the rest until it is called
 * again with null. m_allocating is true while the bars are docked and signal_docked runs, so
 * set_child_size called from a handler changes the rectangle without queuing another allocation.
 * An accessible type of its own answers hit tests by walking the children from the last added to
 * the first, matching drawing order.
 */
#include "mainwindow/client_area.h"

#include "mainwindow/resize_rule.h"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <vector>

namespace vesko {

namespace {

// The area as a screen reader meets it: the toolkit's object for a
// container, answering what lies under a point (mouse review) with the
// topmost child whose place on the screen holds it, as the area draws them.
// The toolkit's own answer takes the first child, in the order they were
// added, whose object's extents hold the point: the toolbar under the
// Address box, which lies on it, and the page under the status bar, as the
// engine's object for the page claims the whole area.
struct VeskoClientAreaAccessible {
    GtkContainerAccessible parent;
};
struct VeskoClientAreaAccessibleClass {
    GtkContainerAccessibleClass parent_class;
};

AtkObject* child_at_point(AtkComponent* component, gint x, gint y, AtkCoordType coords);

void init_component(AtkComponentIface* iface)
{
    // Only the hit test is replaced; the interface's other members keep what the parent class's
    // implementation set.
    iface->ref_accessible_at_point = child_at_point;
}

G_DEFINE_TYPE_WITH_CODE(VeskoClientAreaAccessible, vesko_client_area_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, init_component))

void vesko_client_area_accessible_class_init(VeskoClientAreaAccessibleClass*) {}
void vesko_client_area_accessible_init(VeskoClientAreaAccessible*) {}

AtkObject* child_at_point(AtkComponent* component, gint x, gint y, AtkCoordType coords)
{
    GtkWidget* area = gtk_accessible_get_widget(GTK_ACCESSIBLE(component));
    // Without a widget, or for coordinate types other than screen and window, the query goes to
    // the parent class's implementation.
    if (!area || (coords != ATK_XY_SCREEN && coords != ATK_XY_WINDOW)) {
        auto* toolkit = static_cast<AtkComponentIface*>(g_type_interface_peek_parent(ATK_COMPONENT_GET_IFACE(component)));
        return area && toolkit && toolkit->ref_accessible_at_point
                   ? toolkit->ref_accessible_at_point(component, x, y, coords)
                   : nullptr;
    }
    GtkWidget* top = gtk_widget_get_toplevel(area);
    if (!gtk_widget_is_toplevel(top) || !gtk_widget_get_window(top))
        return nullptr;
    // Child positions are found relative to the toplevel, so window coordinates need no offset,
    // while screen coordinates add the toplevel window's origin.
    int origin_x = 0;
    int origin_y = 0;
    if (coords == ATK_XY_SCREEN)
        gdk_window_get_origin(gtk_widget_get_window(top), &origin_x, &origin_y);

    std::vector<GtkWidget*> children;
    gtk_container_forall(
        GTK_CONTAINER(area), [](GtkWidget* w, gpointer out) { static_cast<std::vector<GtkWidget*>*>(out)->push_back(w); },
        &children);
    // Drawn in order, the last on top.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        GtkWidget* child = *it;
        int left = 0;
        int top_y = 0;
        // Unmapped children are skipped, which includes those hidden by fill_with through
        // set_child_visible.
        if (!gtk_widget_get_mapped(child) || !gtk_widget_translate_coordinates(child, top, 0, 0, &left, &top_y))
            continue;
        GtkAllocation a;
        gtk_widget_get_allocation(child, &a);
        left += origin_x;
        top_y += origin_y;
        // For example, with a window origin of (100,50), a child at (0,30) in the toplevel and a
        // size of 800x24 covers screen x 100..899 and y 80..103, so the point (150,90) hits it.
        if (x >= left && x < left + a.width && y >= top_y && y < top_y + a.height)
            return ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(child)));
    }
    // A point outside every child yields no object, not the area itself.
    return nullptr;
}

} // namespace

ClientArea::ClientArea()
    : Glib::ObjectBase("VeskoClientArea")
{
    // With no window of its own, children draw on the parent's window, so allocations add the
    // area's own x and y.
    set_has_window(false);
    set_redraw_on_allocate(false);
    // This is set on the class of this widget's own GType, so every client area gets the
    // hit-testing accessible.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_GET_CLASS(gobj()), vesko_client_area_accessible_get_type());
}

ClientArea::~ClientArea()
{
    // Children that a container still holds are unparented before it goes.
    while (!m_children.empty())
        remove(*m_children.back().widget);
}

void ClientArea::put(Gtk::Widget& child, description::Dock dock, const Gdk::Rectangle& rect)
{
    Gdk::Rectangle r(rect.get_x(), rect.get_y(), clamp_control_size(rect.get_width()),
                     clamp_control_size(rect.get_height()));
    // Position in m_children is both the drawing order and the reverse of the hit-test order.
    m_children.push_back({&child, dock, r});
    child.set_parent(*this);
}

void ClientArea::set_child_size(Gtk::Widget& child, int width, int height)
{
    Child* c = find(child);
    if (!c)
        return;
    c->rect.set_width(clamp_control_size(width));
    c->rect.set_height(clamp_control_size(height));
    // During allocation the new rectangle is used anyway, because children are allocated after
    // signal_docked has run.
    if (!m_allocating)
        queue_allocate();
}

Gdk::Rectangle ClientArea::child_rect(const Gtk::Widget& child) const
{
    const Child* c = find(child);
    // A widget that is not held here gives an empty rectangle.
    return c ? c->rect : Gdk::Rectangle();
}

void ClientArea::dock(int width, int height)
{
    m_width = width;
    m_height = height;
    for (Child& c : m_children) {
        if (c.dock == description::Dock::None)
            continue;
        int minimum = 0;
        int natural = 0;
        // The height is asked for at the full width, and the larger of minimum and natural is
        // taken; negative widths count as 0.
        c.widget->get_preferred_height_for_width(std::max(width, 0), minimum, natural);
        const int h = std::max(minimum, natural);
        // Any dock other than Top goes to the bottom: with a height of 600 and a bar of 22, its
        // top is 578.
        const int top = c.dock == description::Dock::Top ? 0 : height - h;
        c.rect = Gdk::Rectangle(0, top, std::max(width, 0), h);
    }
}

void ClientArea::fill_with(Gtk::Widget* child)
{
    m_fill = child;
    for (Child& c : m_children)
        c.widget->set_child_visible(!child || c.widget == child);
    queue_resize();
}

void ClientArea::on_size_allocate(Gtk::Allocation& allocation)
{
    if (m_fill) {
        set_allocation(allocation);
        int minimum = 0;
        int natural = 0;
        // GTK wants the size asked for before allocating, even though the answer is not used.
        m_fill->get_preferred_width(minimum, natural);
        m_fill->get_preferred_height(minimum, natural);
        m_fill->size_allocate(allocation);
        return;
    }
    set_allocation(allocation);
    m_allocating = true;
    dock(allocation.get_width(), allocation.get_height());
    // Handlers may resize children here; m_allocating keeps set_child_size from queuing a new
    // allocation.
    m_docked.emit();
    m_allocating = false;

    for (Child& c : m_children) {
        if (!c.widget->get_visible())
            continue;
        // GTK wants every child asked for its size before it is allocated.
        int minimum = 0;
        int natural = 0;
        c.widget->get_preferred_width(minimum, natural);
        c.widget->get_preferred_height(minimum, natural);
        Gtk::Allocation a(allocation.get_x() + c.rect.get_x(), allocation.get_y() + c.rect.get_y(),
                          c.rect.get_width(), c.rect.get_height());
        c.widget->size_allocate(a);
    }
}

void ClientArea::on_add(Gtk::Widget* child)
{
    if (child)
        put(*child, description::Dock::None, Gdk::Rectangle(0, 0, 0, 0));
}

void ClientArea::on_remove(Gtk::Widget* child)
{
    // Clearing the fill first shows the remaining children again.
    if (child == m_fill)
        fill_with(nullptr);
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const Child& c) { return c.widget == child; });
    if (it == m_children.end())
        return;
    // Read before unparenting, since the resize is only needed if the child took space.
    const bool was_visible = child->get_visible();
    m_children.erase(it);
    child->unparent();
    if (was_visible && get_visible())
        queue_resize();
}

// There are no internal children, so include_internals changes nothing.
void ClientArea::forall_vfunc(gboolean, GtkCallback callback, gpointer callback_data)
{
    // A callback may remove the child it is given: walk a copy.
    std::vector<Gtk::Widget*> widgets;
    widgets.reserve(m_children.size());
    for (const Child& c : m_children)
        widgets.push_back(c.widget);
    for (Gtk::Widget* w : widgets)
        callback(w->gobj(), callback_data);
}

GType ClientArea::child_type_vfunc() const
{
    return Gtk::Widget::get_type();
}

Gtk::SizeRequestMode ClientArea::get_request_mode_vfunc() const
{
    // Zero requests that do not depend on width or height let the window shrink freely.
    return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

void ClientArea::get_preferred_width_vfunc(int& minimum, int& natural) const
{
    minimum = 0;
    natural = 0;
}

void ClientArea::get_preferred_height_vfunc(int& minimum, int& natural) const
{
    minimum = 0;
    natural = 0;
}

void ClientArea::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const
{
    get_preferred_height_vfunc(minimum, natural);
}

void ClientArea::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const
{
    get_preferred_width_vfunc(minimum, natural);
}

ClientArea::Child* ClientArea::find(const Gtk::Widget& widget)
{
    for (Child& c : m_children) {
        if (c.widget == &widget)
            return &c;
    }
    return nullptr;
}

const ClientArea::Child* ClientArea::find(const Gtk::Widget& widget) const
{
    return const_cast<ClientArea*>(this)->find(widget);
}

} // namespace vesko

/*
 * Turns AT-SPI queries on a node into plain values: names and texts as std::string, relation
 * targets as their names, and children and parents as owned Accessible references. find searches
 * the children_of results depth first, below any node, such as the application node application_of
 * picks off the desktop by process id.
 */
#include "tests/a11y/atspi_reader.h"

namespace vesko::test {

namespace {

// Takes ownership of a GLib-allocated string: a null result becomes an empty string, and the
// buffer is freed either way.
std::string take_string(gchar* text)
{
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

} // namespace

std::string name_of(AtspiAccessible* node)
{
    return take_string(atspi_accessible_get_name(node, nullptr));
}

AtspiRole role_of(AtspiAccessible* node)
{
    return atspi_accessible_get_role(node, nullptr);
}

bool has_state(AtspiAccessible* node, AtspiStateType state)
{
    AtspiPtr<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    // A null state set counts as not having the state.
    return states && atspi_state_set_contains(states.get(), state);
}

std::vector<std::string> related(AtspiAccessible* node, AtspiRelationType type)
{
    std::vector<std::string> names;
    GArray* relations = atspi_accessible_get_relation_set(node, nullptr);
    // Errors are not reported: a null array gives an empty list.
    if (!relations)
        return names;
    for (guint i = 0; i < relations->len; ++i) {
        // Each relation is wrapped so its reference is dropped when the iteration ends, skipped
        // ones included; the array itself is freed after the loop.
        AtspiPtr<AtspiRelation> relation(g_array_index(relations, AtspiRelation*, i));
        if (atspi_relation_get_relation_type(relation.get()) != type)
            continue;
        for (gint t = 0; t < atspi_relation_get_n_targets(relation.get()); ++t) {
            Accessible target(atspi_relation_get_target(relation.get(), t));
            // A null target still adds an empty name, so there is one entry per target.
            names.push_back(target ? name_of(target.get()) : "");
        }
    }
    g_array_free(relations, TRUE);
    return names;
}

std::string text_of(AtspiAccessible* node)
{
    AtspiPtr<AtspiText> text(atspi_accessible_get_text_iface(node));
    // Offsets 0 to -1 ask for the text from its start to its end.
    return text ? take_string(atspi_text_get_text(text.get(), 0, -1, nullptr)) : std::string();
}

std::vector<Accessible> children_of(AtspiAccessible* node)
{
    std::vector<Accessible> children;
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < count; ++i) {
        // Null children are skipped, so vector positions need not match the node's child indexes.
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr))
            children.emplace_back(child);
    }
    return children;
}

Accessible parent_of(AtspiAccessible* node)
{
    return Accessible(atspi_accessible_get_parent(node, nullptr));
}

bool do_action(AtspiAccessible* node)
{
    AtspiPtr<AtspiAction> action(atspi_accessible_get_action_iface(node));
    GError* error = nullptr;
    // Action 0 is the first; without an action interface nothing runs and the result is false. Any
    // error is dropped.
    const bool done = action && atspi_action_do_action(action.get(), 0, &error);
    if (error)
        g_error_free(error);
    return done;
}

Accessible find(AtspiAccessible* root, const std::function<bool(AtspiAccessible*)>& match)
{
    for (Accessible& child : children_of(root)) {
        if (match(child.get()))
            return std::move(child);
        // A web document node can itself match, but its subtree is never searched.
        if (role_of(child.get()) == ATSPI_ROLE_DOCUMENT_WEB)
            continue;
        if (Accessible found = find(child.get(), match))
            return found;
    }
    return nullptr;
}

Accessible find(AtspiAccessible* root, AtspiRole role, const std::string& name)
{
    return find(root, [&](AtspiAccessible* node) { return role_of(node) == role && name_of(node) == name; });
}

Accessible application_of(int pid)
{
    Accessible desktop(atspi_get_desktop(0));
    for (Accessible& app : children_of(desktop.get())) {
        // Applications of that process with no children yet are passed over.
        if (static_cast<int>(atspi_accessible_get_process_id(app.get(), nullptr)) == pid &&
            atspi_accessible_get_child_count(app.get(), nullptr) > 0)
            return std::move(app);
    }
    return nullptr;
}

} // namespace vesko::test

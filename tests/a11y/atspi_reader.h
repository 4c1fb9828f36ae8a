#pragma once

// Reading another program's accessible tree through AT-SPI, as a screen
// reader does: roles, names, states, relations, texts and actions.

#include <atspi/atspi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesko::test {

struct GObjectUnref {
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};

// One reference to an AT-SPI object.
template <class T>
using AtspiPtr = std::unique_ptr<T, GObjectUnref>;
using Accessible = AtspiPtr<AtspiAccessible>;

std::string name_of(AtspiAccessible* node);
AtspiRole role_of(AtspiAccessible* node);
bool has_state(AtspiAccessible* node, AtspiStateType state);
// The names of the objects the node has that relation to.
std::vector<std::string> related(AtspiAccessible* node, AtspiRelationType type);
// The whole text of a node that has one; empty otherwise.
std::string text_of(AtspiAccessible* node);
std::vector<Accessible> children_of(AtspiAccessible* node);
Accessible parent_of(AtspiAccessible* node);
// Runs the node's first action ("click" for buttons and menu items).
bool do_action(AtspiAccessible* node);

// The first node below `root`, depth first, for which `match` holds; the
// page's own document is not entered.
Accessible find(AtspiAccessible* root, const std::function<bool(AtspiAccessible*)>& match);
// ... by role and name.
Accessible find(AtspiAccessible* root, AtspiRole role, const std::string& name);

// The application of that process on the desktop, once it has a window.
Accessible application_of(int pid);

} // namespace vesko::test

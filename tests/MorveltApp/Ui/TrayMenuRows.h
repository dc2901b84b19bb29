#pragma once
// The rows of the running program's tray menu as a screen reader finds them: a popped-up menu
// is no child of its application on the accessibility bus, but its focused item leads to it.
// For the desktop tests that open the menu and choose a row by its title.

#include <glib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"

namespace morvelt::ui::traymenu {

inline constexpr std::uint32_t kMenuItemRole = 35;  // ATSPI_ROLE_MENU_ITEM

struct Row {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
};

// A string property of an accessible object.
inline std::string property(atspi::AtspiBus& bus, const atspi::AtspiObject& object, const char* name) {
  std::string value;
  auto reply = bus.call(object, "org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", "org.a11y.atspi.Accessible", name), G_VARIANT_TYPE("(v)"), 1000);
  if (!reply) return value;
  GVariant* boxed = nullptr;
  g_variant_get(reply.value(), "(v)", &boxed);
  if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING)) value = g_variant_get_string(boxed, nullptr);
  g_variant_unref(boxed);
  g_variant_unref(reply.value());
  return value;
}

// The parent of an accessible object.
inline std::optional<atspi::AtspiObject> parentOf(atspi::AtspiBus& bus, const atspi::AtspiObject& object) {
  auto reply = bus.call(object, "org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Parent"), G_VARIANT_TYPE("(v)"), 1000);
  if (!reply) return std::nullopt;
  GVariant* boxed = nullptr;
  g_variant_get(reply.value(), "(v)", &boxed);
  std::optional<atspi::AtspiObject> parent;
  if (g_variant_is_of_type(boxed, G_VARIANT_TYPE("(so)"))) {
    const gchar* name = nullptr;
    const gchar* path = nullptr;
    g_variant_get(boxed, "(&s&o)", &name, &path);
    parent = atspi::AtspiObject{name, path};
  }
  g_variant_unref(boxed);
  g_variant_unref(reply.value());
  return parent;
}

// An accessible object's name and place on the screen.
inline Row shown(atspi::AtspiBus& bus, const atspi::AtspiObject& object) {
  Row row;
  row.name = property(bus, object, "Name");
  if (auto extents = bus.call(object, "org.a11y.atspi.Component", "GetExtents", g_variant_new("(u)", 0U),
                              G_VARIANT_TYPE("((iiii))"), 1000)) {
    g_variant_get(extents.value(), "((iiii))", &row.x, &row.y, &row.width, &row.height);
    g_variant_unref(extents.value());
  }
  return row;
}

// The objects beside the focused one (its parent's children), when the focus is the program's
// and has the role.
inline std::vector<Row> besideFocus(atspi::AtspiFocusWatcher& watcher, pid_t pid, std::uint32_t role) {
  std::vector<Row> rows;
  const auto focus = watcher.current();
  if (!focus || focus->pid != pid || focus->role != role) return rows;
  auto& bus = *watcher.bus();
  const auto parent = parentOf(bus, focus->object);
  if (!parent) return rows;
  const auto children = bus.children(*parent, 1000);
  if (!children) return rows;
  for (const auto& child : children.value()) rows.push_back(shown(bus, child));
  return rows;
}

// The rows of the menu whose item has the focus now, with their places on the screen.
inline std::vector<Row> focusedMenuRows(atspi::AtspiFocusWatcher& watcher, pid_t pid) {
  return besideFocus(watcher, pid, kMenuItemRole);
}

// The first row whose name starts with `prefix`.
inline const Row* find(const std::vector<Row>& rows, const std::string& prefix) {
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.name.rfind(prefix, 0) == 0; });
  return it == rows.end() ? nullptr : &*it;
}

// The rows' names, for failure messages.
inline std::string names(const std::vector<Row>& rows) {
  std::string out;
  for (const auto& row : rows) out += "[" + row.name + "] ";
  return out;
}

}  // namespace morvelt::ui::traymenu

#pragma once
// Which applications close a bracket or a quote as its opening one is typed, as they are
// installed: KDE's editor component in its programs (Kate, KWrite, KDevelop), unless the user
// switched its "Auto Brackets" off in the program's settings (the program's own file,
// `<XDG config home>/<program>rc`). The one list the program keeps; live correction asks it
// before it takes away a closer the editor left after a replaced word.

#include <filesystem>
#include <string_view>

namespace morvelt {

class BracketClosingEditors {
 public:
  // Whether the application known by `name` (its desktop id, window class or executable) closes
  // brackets as they are typed, its settings read from `configHome`.
  [[nodiscard]] static bool closesAsTyped(std::string_view name, const std::filesystem::path& configHome);
  // Whether the settings text of a KDE editor switches its automatic brackets off.
  [[nodiscard]] static bool switchedOff(std::string_view settings);
};

}  // namespace morvelt

#pragma once
// The About window's texts that do not depend on the window: the version line and the notices
// text with its build-defect form.

#include <optional>
#include <string>
#include <string_view>

#include "MorveltApp/Core/About/Acknowledgements.h"

namespace morvelt::app {

struct AboutInfo {
  AboutInfo() = delete;

  // The product version of this build (the project's version), or "?".
  [[nodiscard]] static std::string_view appVersion() noexcept;
  // The build's number (the count of commits up to the one built), or "?" when the build
  // did not know it.
  [[nodiscard]] static std::string_view buildNumber() noexcept;
  // The built commit's short hash, or nothing when the build did not know it.
  [[nodiscard]] static std::optional<std::string> buildCommit();
  // "version 0.1.0 (?)", localised.
  [[nodiscard]] static std::string versionLine();
  [[nodiscard]] static std::string versionLine(std::string_view version, std::string_view build);

  struct Notices {
    std::string text;
    bool isDefect = false;  // shown in the error colour: the notices are missing from the build
  };
  // Each notice as "── <component> " + 40 "─", a blank line and its text, the blocks joined by a
  // blank line; or, when the notices are missing, "⚠︎ <reason>." and why that is a defect.
  [[nodiscard]] static Notices noticesText(const Acknowledgements::Contents& contents);
};

}  // namespace morvelt::app

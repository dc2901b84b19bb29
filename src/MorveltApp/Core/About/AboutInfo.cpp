/*
 * Builds the About window's version line and notices text from values fixed at compile time and
 * from the loaded acknowledgements. A version or build number that is not known becomes "?", so
 * both places of the version line are filled.
 */
#include "MorveltApp/Core/About/AboutInfo.h"

#include <utility>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltBuildStamp.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string_view AboutInfo::appVersion() noexcept {
#ifdef MORVELT_APP_VERSION
  return MORVELT_APP_VERSION;
#else
  return "?";
#endif
}

std::string_view AboutInfo::buildNumber() noexcept {
  // This macro must be defined for the file to compile, unlike the version macro; an unknown
  // number arrives as an empty string.
  constexpr std::string_view number = MORVELT_BUILD_NUMBER;
  return number.empty() ? std::string_view("?") : number;
}

std::optional<std::string> AboutInfo::buildCommit() {
  constexpr std::string_view commit = MORVELT_BUILD_COMMIT;
  if (commit.empty()) return std::nullopt;
  return std::string(commit);
}

std::string AboutInfo::versionLine() { return versionLine(appVersion(), buildNumber()); }

// Empty arguments are replaced here as well: "1.2" with an empty build reads "version 1.2 (?)"
// before translation.
std::string AboutInfo::versionLine(std::string_view version, std::string_view build) {
  return l10n::localizedFormat(
      textDomain, "version %@ (%@)",
      {std::string(version.empty() ? "?" : version), std::string(build.empty() ? "?" : build)});
}

AboutInfo::Notices AboutInfo::noticesText(const Acknowledgements::Contents& contents) {
  if (contents.kind == Acknowledgements::Contents::Case::missing) {
    return {"⚠︎ " + contents.reason + ".\n\n" +
                l10n::localized(textDomain,
                                "This is a defect of the build: the licences of SQLCipher and of the word lists "
                                "require their texts to travel with the program."),
            true};
  }
  std::string rule;
  // "─" takes three bytes in UTF-8, so the string constructor that repeats a single char cannot
  // build this line.
  for (int i = 0; i < 40; ++i) rule += "─";
  std::string text;
  for (const auto& notice : contents.notices) {
    if (!text.empty()) text += "\n\n";
    text += "── " + notice.component + " " + rule + "\n\n" + notice.text;
  }
  return {std::move(text), false};
}

}  // namespace morvelt::app

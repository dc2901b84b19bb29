/*
 * Answers whether an application id belongs to a fixed list, by comparing it with each entry in
 * turn.
 */
#include "Platform/Session/ChromiumApplications.h"

#include <algorithm>
#include <array>

namespace morvelt {
namespace {

// The size must match the entries: a larger one would leave empty views at the end, and an empty
// id would then be found.
constexpr std::array<std::string_view, 25> ids{
    "com.google.Chrome", "com.microsoft.edgemac", "com.brave.Browser", "com.vivaldi.Vivaldi",
    "company.thebrowser.Browser", "com.microsoft.VSCode", "com.tinyspeck.slackmacgap", "com.hnc.Discord", "notion.id",
    "com.figma.Desktop",
    // Linux desktop ids and window classes of the same applications.
    "google-chrome", "Google-chrome", "microsoft-edge", "brave-browser", "vivaldi-stable", "code", "Code", "slack",
    "Slack", "discord", "chromium", "Chromium", "chromium-browser", "Chromium-browser", "org.chromium.Chromium"};

}  // namespace

bool ChromiumApplications::contains(std::string_view id) noexcept {
  // The comparison is exact, case included, hence both "code" and "Code" in the list.
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace morvelt

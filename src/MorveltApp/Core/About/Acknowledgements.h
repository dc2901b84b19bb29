#pragma once
// The licence notices that travel with the program: one plain text file per component in the
// data folder's "Acknowledgements" folder, read each time the About window is built. A missing,
// unreadable or empty folder is reported (the window shows it as a build defect), never hidden.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvelt::app {

// One notice, identified by its component.
struct Acknowledgement {
  std::string component;  // the file's name without ".txt"
  std::string text;       // the file's contents, or the localised placeholder when unreadable

  friend bool operator==(const Acknowledgement&, const Acknowledgement&) = default;
};

struct Acknowledgements {
  Acknowledgements() = delete;

  static constexpr std::string_view directoryName = "Acknowledgements";

  struct Contents {
    enum class Case : std::uint8_t { found, missing };
    Case kind = Case::missing;
    std::vector<Acknowledgement> notices;  // of `found`: sorted by lower-cased component
    std::string reason;                    // of `missing`: localised

    static Contents found(std::vector<Acknowledgement> notices) { return {Case::found, std::move(notices), {}}; }
    static Contents missing(std::string reason) { return {Case::missing, {}, std::move(reason)}; }
    friend bool operator==(const Contents&, const Contents&) = default;
  };

  // The notices of the program's data folder ("<data folder>/Acknowledgements"); a data folder
  // that does not exist counts as no folder at all.
  [[nodiscard]] static Contents bundled();
  // The ".txt" files of a folder (the extension in lower case exactly), sorted stably by their
  // lower-cased component names. No folder, one that cannot be listed or one without notices
  // gives `missing` with the reason.
  [[nodiscard]] static Contents load(const std::optional<std::filesystem::path>& folder);
};

}  // namespace morvelt::app

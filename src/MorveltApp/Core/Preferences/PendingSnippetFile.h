#pragma once
// Pending snippet edits kept in a file of the application's data folder
// ("$XDG_DATA_HOME/Morvelt/pending-snippets.json", readable by the user alone): a JSON array
// of snippets, written whole through a temporary file and removed once the library took them.
// A file that does not read as such an array is left alone and reads as nothing.

#include <filesystem>

#include "MorveltApp/Core/Preferences/PendingSnippetStore.h"

namespace morvelt::app {

class PendingSnippetFile final : public PendingSnippetStore {
 public:
  [[nodiscard]] static std::filesystem::path standardPath();

  explicit PendingSnippetFile(std::filesystem::path path = standardPath()) : path_(std::move(path)) {}

  [[nodiscard]] std::optional<std::vector<transform::Snippet>> load() override;
  // Failures leave the edits in memory only; they are never reported with their text.
  void save(const std::vector<transform::Snippet>& snippets) override;
  void clear() override;

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace morvelt::app

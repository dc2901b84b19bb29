#pragma once
// The files the database key opens, all in the application's data folder: the clipboard
// history ("clip.db" with its "-wal" and "-shm"), the history's large items (the "Blobs"
// folder) and the rules ("rules.db" with its "-wal" and "-shm"). They stand or fall with the
// key: a new key may be made only while none of them holds data, and a new history sets them
// aside together.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "Platform/Base/Result.h"

namespace morvelt::clip {

class KeyedFiles {
 public:
  // The names in the folder, in the order they are set aside.
  static constexpr std::array<std::string_view, 7> names = {"clip.db",  "clip.db-wal",  "clip.db-shm", "Blobs",
                                                            "rules.db", "rules.db-wal", "rules.db-shm"};
  // The start of the name of a folder of files set aside, followed by the local date and time.
  static constexpr std::string_view setAsidePrefix = "old-history-";

  explicit KeyedFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  [[nodiscard]] const std::filesystem::path& folder() const noexcept { return folder_; }

  // Whether any of them holds data: a database or its log of at least one byte, or anything in
  // "Blobs". An empty database file (what opening leaves before the first write) holds none;
  // the shared-memory files never do. Whatever cannot be examined counts as data.
  [[nodiscard]] bool holdData() const;

  // Moves every one that exists into a new folder "old-history-YYYY-MM-DD-HHMMSS" (local time
  // of `nowMS`, with "-2", "-3"... when the name is taken) inside the folder, and answers that
  // folder; nothing is moved, and nothing made, when none exists. Nothing is ever deleted: when
  // a move fails, what was moved goes back and the failure is answered.
  [[nodiscard]] Result<std::optional<std::filesystem::path>, std::error_code> setAside(std::int64_t nowMS) const;
  // The folders earlier histories were set aside in, oldest first (their names sort by date).
  [[nodiscard]] std::vector<std::filesystem::path> setAsideFolders() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace morvelt::clip

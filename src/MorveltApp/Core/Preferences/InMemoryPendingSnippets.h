#pragma once
// Pending snippet edits kept for the life of the process: for tests, and wherever edits must
// not reach the disk.

#include "MorveltApp/Core/Preferences/PendingSnippetStore.h"

namespace morvelt::app {

class InMemoryPendingSnippets final : public PendingSnippetStore {
 public:
  [[nodiscard]] std::optional<std::vector<transform::Snippet>> load() override { return pending_; }
  void save(const std::vector<transform::Snippet>& snippets) override { pending_ = snippets; }
  void clear() override { pending_.reset(); }

 private:
  std::optional<std::vector<transform::Snippet>> pending_;
};

}  // namespace morvelt::app

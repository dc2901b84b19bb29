#pragma once
// Snippet edits the snippet library refused when the settings window closed or the program
// quit (the library was still loading, or its store could not be read). They are kept here
// and merged into the library's list at its next load, so no edit is lost. InMemory… keeps
// them for the life of the process, PendingSnippetFile across runs.

#include <optional>
#include <vector>

#include "TextTransform/SnippetTemplate.h"

namespace morvelt::app {

class PendingSnippetStore {
 public:
  virtual ~PendingSnippetStore() = default;
  // The whole list the editor held, or nothing when nothing waits.
  [[nodiscard]] virtual std::optional<std::vector<transform::Snippet>> load() = 0;
  virtual void save(const std::vector<transform::Snippet>& snippets) = 0;
  virtual void clear() = 0;
};

}  // namespace morvelt::app

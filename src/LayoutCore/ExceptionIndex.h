#pragma once
// The learned exceptions of the running process: never-correct rules and penalties learned
// from undone corrections. Answers, for every word the correctors consider, whether it is
// never to be corrected here and how large its learned penalty is; learns from undos and
// from corrections the user kept. Thread-safe: one lock guards the rows for the length of
// each operation. Persists nothing: its owner saves `rows()` after each change.

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/ExceptionRow.h"

namespace morvelt::layout {

// The index's request to offer the user a never-correct rule for the key in the scope,
// made on the third undo within one window (its one case, offerRule).
struct Escalation {
  ExceptionKey key;
  std::string scope;
  std::int64_t undoCount = 0;
  friend bool operator==(const Escalation&, const Escalation&) = default;
};

class ExceptionIndex {
 public:
  static constexpr double biasPerUndo = 0.2;
  static constexpr double biasCap = 0.75;
  static constexpr double biasDecayFactor = 0.5;
  static constexpr double biasFloor = 0.05;
  static constexpr std::int64_t escalationWindow = 1'209'600'000;  // 14 days in milliseconds
  static constexpr std::int64_t undosBeforeAsking = 3;

  ExceptionIndex() = default;
  ExceptionIndex(const ExceptionIndex&) = delete;
  ExceptionIndex& operator=(const ExceptionIndex&) = delete;

  // A copy of every row, in list order.
  [[nodiscard]] std::vector<ExceptionRow> rows() const;
  // Replaces the whole list.
  void reload(std::vector<ExceptionRow> rows);
  // Appends the rows in order.
  void add(std::span<const ExceptionRow> rows);

  // Whether a hard-skip row of this scope or of every scope matches the key.
  [[nodiscard]] bool isHardSkipped(const ExceptionKey& key, std::string_view scope) const;
  // The summed bias of the matching bias rows of this scope and of every scope.
  [[nodiscard]] double bias(const ExceptionKey& key, std::string_view scope) const;

  // Learns from an undone correction: raises (or creates) the scope's own bias row and
  // returns an escalation on the third undo within one window.
  [[nodiscard]] std::optional<Escalation> recordUndo(const ExceptionKey& key, std::string_view scope, std::int64_t at);
  // Learns from kept corrections: halves the matching bias rows of the scope and of every
  // scope, then forgets bias rows (of any scope) below the floor.
  void accepted(std::span<const ExceptionKey> keys, std::string_view scope, std::int64_t at);

 private:
  mutable std::mutex mutex_;
  std::vector<ExceptionRow> rows_;
};

}  // namespace morvelt::layout

#pragma once
// The Exceptions tab: the words layout correction leaves alone. Never-correct rules are listed
// one by one and added or removed here; penalties learned from undos are listed per
// application and forgotten as a whole. Every change goes to the exception index at once, is
// persisted through `saveRules` and reported through `onChange`. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::app {

class ExceptionsPane {
 public:
  // One never-correct rule: "«word» — place", and the row's identifier as text.
  struct RuleLine {
    std::string label;
    std::string id;
    friend bool operator==(const RuleLine&, const RuleLine&) = default;
  };
  // One application's learned penalties: "place: N items, M undos", and its scope.
  struct PenaltyLine {
    std::string label;
    std::string scope;
    friend bool operator==(const PenaltyLine&, const PenaltyLine&) = default;
  };

  // `appName` names an application by its identifier, or answers nothing; `now` gives
  // milliseconds since 1970.
  ExceptionsPane(layout::ExceptionIndex& exceptions, std::function<std::vector<layout::LayoutTable>()> layouts,
                 std::function<void()> saveRules, std::function<void()> onChange,
                 std::function<std::optional<std::string>(std::string_view)> appName,
                 std::function<std::int64_t()> now);

  // The never-correct rules, newest first.
  [[nodiscard]] std::vector<RuleLine> rules() const;
  // The learned penalties, strongest application first.
  [[nodiscard]] std::vector<PenaltyLine> penalties() const;
  // "everywhere" for the empty scope, else the application's name, else the identifier.
  [[nodiscard]] std::string placeName(std::string_view scope) const;

  // Adds a never-correct rule for every application; answers why it was refused ("an empty
  // word", "that word is already an exception", "the word could not be parsed") or nothing.
  std::optional<std::string> addWord(std::string_view text);
  // Removes the rule with that identifier text; nothing when it is no identifier.
  void removeRule(std::string_view idText);
  // Forgets the learned penalties of exactly that scope; rules stay.
  void clearPenalties(std::string_view scope);

 private:
  void changed(std::vector<layout::ExceptionRow> rows);

  layout::ExceptionIndex& exceptions_;
  std::function<std::vector<layout::LayoutTable>()> layouts_;
  std::function<void()> saveRules_;
  std::function<void()> onChange_;
  std::function<std::optional<std::string>(std::string_view)> appName_;
  std::function<std::int64_t()> now_;
};

}  // namespace morvelt::app

#pragma once
// Turns a typed query into a short list of tiered full-text MATCH expressions.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/LayoutTable.h"

namespace morvelt::clip {

// One expression of a plan: an FTS5 MATCH operand and the tier of its hits (lower first).
struct MatchExpr {
  std::string expr;
  std::int64_t tier = 0;
  friend bool operator==(const MatchExpr&, const MatchExpr&) = default;
  friend std::ostream& operator<<(std::ostream& os, const MatchExpr& m) {
    return os << "MatchExpr(" << m.expr << ", " << m.tier << ")";
  }
};

namespace FTS5Query {
// A term as an FTS5 string: in double quotes, inner double quotes doubled.
std::string quote(std::string_view term);
// The whitespace-separated terms, each quoted, joined by " AND "; nothing when there is none.
std::optional<std::string> allTerms(std::string_view text);
}  // namespace FTS5Query

// One query variant from an expander.
struct QueryVariant {
  std::string text;
  std::int64_t tier = 0;
  friend bool operator==(const QueryVariant&, const QueryVariant&) = default;
};

class LayoutQueryExpanding {
 public:
  virtual ~LayoutQueryExpanding() = default;
  // The query first, at tier 0, then any variants.
  [[nodiscard]] virtual std::vector<QueryVariant> expand(std::string_view query) const = 0;
};

// The query itself, unchanged, at tier 0.
class IdentityQueryExpander final : public LayoutQueryExpanding {
 public:
  [[nodiscard]] std::vector<QueryVariant> expand(std::string_view query) const override;
};

// The lower-cased query, then its re-typings from every layout into every other one (tier 1).
class LayoutCoreQueryExpander final : public LayoutQueryExpanding {
 public:
  explicit LayoutCoreQueryExpander(std::vector<layout::LayoutTable> layouts) : layouts_(std::move(layouts)) {}
  [[nodiscard]] const std::vector<layout::LayoutTable>& layouts() const noexcept { return layouts_; }
  [[nodiscard]] std::vector<QueryVariant> expand(std::string_view query) const override;

 private:
  std::vector<layout::LayoutTable> layouts_;
};

class ClipSearch {
 public:
  static constexpr std::int64_t maxVariants = 7;
  static constexpr std::int64_t maxTerms = 8;

  // Both limits must be zero or more.
  ClipSearch(std::shared_ptr<const LayoutQueryExpanding> expander, std::int64_t maxVariants_, std::int64_t maxTerms_);

  [[nodiscard]] const LayoutQueryExpanding& expander() const noexcept { return *expander_; }
  [[nodiscard]] std::int64_t variantLimit() const noexcept { return variantLimit_; }
  [[nodiscard]] std::int64_t termLimit() const noexcept { return termLimit_; }

  // The plan in order of first appearance; empty means "list the newest items".
  // A term in which the index finds no token (punctuation alone, say) is left out, so it
  // cannot empty the whole search.
  [[nodiscard]] std::vector<MatchExpr> matchPlan(std::string_view query) const;

  // Whether the full-text tokenizer sees at least one token character in a term.
  static bool hasTokenCharacter(std::string_view term) noexcept;

 private:
  std::shared_ptr<const LayoutQueryExpanding> expander_;
  std::int64_t variantLimit_;
  std::int64_t termLimit_;
};

}  // namespace morvelt::clip

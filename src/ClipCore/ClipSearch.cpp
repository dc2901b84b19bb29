/*
 * Turns typed text into FTS5 MATCH expressions. matchPlan asks the expander for variants of the
 * query, folds each one, splits it at white space, drops pieces without a token character and
 * joins the rest as quoted terms. Variants that end up as the same expression are merged into the
 * lower tier, so the plan holds no expression twice. The pieces are views into the text they were
 * cut from, so that text has to outlive them.
 */
#include "ClipCore/ClipSearch.h"

#include <unicode/uchar.h>

#include <cassert>
#include <set>

#include "ClipCore/TextNormalizer.h"
#include "LayoutCore/Transposer.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::clip {
namespace {

// The text's pieces between white-space characters, empty pieces dropped.
std::vector<std::string_view> splitAtWhitespace(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t before = pos;
    const char32_t c = unicode::decodeNext(text, pos);
    if (unicode::isWhitespace(c)) {
      if (before > start) pieces.push_back(text.substr(start, before - start));
      start = pos;
    }
  }
  if (text.size() > start) pieces.push_back(text.substr(start));
  return pieces;
}

// The terms, each quoted, joined by " AND ".
std::string allQuoted(const std::vector<std::string_view>& terms) {
  std::string out;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (i > 0) out += " AND ";
    out += FTS5Query::quote(terms[i]);
  }
  return out;
}

}  // namespace

// Inside the quotes FTS5 reads words such as OR or NEAR as plain text, not as operators. The term
// a"b becomes "a""b".
std::string FTS5Query::quote(std::string_view term) {
  std::string out;
  out.reserve(term.size() + 2);
  out.push_back('"');
  for (char c : term) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Unlike matchPlan, this neither folds the text nor drops punctuation-only terms, and the last
// term gets no prefix star.
std::optional<std::string> FTS5Query::allTerms(std::string_view text) {
  const auto terms = splitAtWhitespace(text);
  if (terms.empty()) return std::nullopt;
  return allQuoted(terms);
}

std::vector<QueryVariant> IdentityQueryExpander::expand(std::string_view query) const {
  return {QueryVariant{std::string(query), 0}};
}

std::vector<QueryVariant> LayoutCoreQueryExpander::expand(std::string_view query) const {
  std::string lowered = unicode::lowercased(query);
  std::vector<QueryVariant> out{QueryVariant{lowered, 0}};
  // Seeded with the query itself, so a re-typing that gives the query back is not listed again at
  // tier 1.
  std::set<std::string, std::less<>> seen{lowered};
  for (const auto& a : layouts_) {
    // The keys that type the query in `a` are the same for every target layout.
    const auto keys = layout::Transposer::keySequence(lowered, a);
    // A layout without a key sequence for the query is skipped as a source only; it can still be a
    // target below.
    if (!keys) continue;
    for (const auto& b : layouts_) {
      if (b.sourceID() == a.sourceID()) continue;
      const auto rendered = layout::Transposer::render(*keys, b);
      if (!rendered) continue;
      std::string variant = unicode::lowercased(*rendered);
      // With three layouts of different source IDs there are at most 3 × 2 re-typings plus the
      // query, 7 variants in all.
      if (seen.insert(variant).second) out.push_back(QueryVariant{std::move(variant), 1});
    }
  }
  return out;
}

ClipSearch::ClipSearch(std::shared_ptr<const LayoutQueryExpanding> expander, std::int64_t maxVariants_,
                       std::int64_t maxTerms_)
    : expander_(std::move(expander)), variantLimit_(maxVariants_), termLimit_(maxTerms_) {
  assert(expander_ && variantLimit_ >= 0 && termLimit_ >= 0);
}

// These characters must agree with the index's tokenizer options; a change to one needs the same
// change here. "!?" has none, while a lone "-" counts.
bool ClipSearch::hasTokenCharacter(std::string_view term) noexcept {
  std::size_t pos = 0;
  while (pos < term.size()) {
    const char32_t c = unicode::decodeNext(term, pos);
    // The index's own token characters beside letters and numbers.
    if (c == U'_' || c == U'-' || c == U'@' || c == U'.' || c == U'+' || c == U'\'' || c == U'\u2019' ||
        c == U'\u02BC') {
      return true;
    }
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    if ((mask & (U_GC_L_MASK | U_GC_N_MASK | U_GC_CO_MASK)) != 0) return true;
  }
  return false;
}

std::vector<MatchExpr> ClipSearch::matchPlan(std::string_view query) const {
  std::vector<MatchExpr> plan;
  if (variantLimit_ <= 0 || termLimit_ <= 0) return plan;
  auto variants = expander_->expand(query);
  // Cutting from the end keeps the query itself, which expanders put first.
  if (variants.size() > static_cast<std::size_t>(variantLimit_)) {
    variants.resize(static_cast<std::size_t>(variantLimit_));
  }
  for (const auto& variant : variants) {
    const std::string foldedText = TextNormalizer::folded(variant.text);
    std::vector<std::string_view> terms;
    for (std::string_view piece : splitAtWhitespace(foldedText)) {
      if (!hasTokenCharacter(piece)) continue;
      terms.push_back(piece);
      // Only kept terms count towards the limit. The check follows the push, so it relies on the
      // limit being at least 1.
      if (terms.size() == static_cast<std::size_t>(termLimit_)) break;
    }
    if (terms.empty()) continue;
    // The star makes just the last term a prefix: the folded text "red ca" gives "red" AND "ca"*,
    // which also finds "red car".
    std::string expr = allQuoted(terms) + '*';
    bool merged = false;
    for (auto& existing : plan) {
      if (existing.expr == expr) {
        if (variant.tier < existing.tier) existing.tier = variant.tier;
        merged = true;
        break;
      }
    }
    if (!merged) plan.push_back(MatchExpr{std::move(expr), variant.tier});
  }
  return plan;
}

}  // namespace morvelt::clip

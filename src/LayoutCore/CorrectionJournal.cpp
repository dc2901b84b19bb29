#include "LayoutCore/CorrectionJournal.h"

#include <algorithm>

#include "LayoutCore/InputSourceID.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout {
namespace {

void sortByIdentifier(std::vector<LayoutTable>& layouts) {
  std::stable_sort(layouts.begin(), layouts.end(),
                   [](const LayoutTable& a, const LayoutTable& b) { return a.sourceID() < b.sourceID(); });
}

bool hasLetterOrNumber(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t scalar = unicode::decodeNext(text, pos);
    if (unicode::isAlphabetic(scalar) || unicode::isNumeric(scalar)) return true;
  }
  return false;
}

SelectionCorrection liveRecord(const Correction& stream, std::string_view typedSourceID) {
  SelectionCorrection record;
  const std::string_view word = stream.correctedWord();
  const std::string_view boundary = std::string_view(stream.replacement).substr(word.size());

  record.original = stream.original + std::string(boundary);
  record.corrected = stream.replacement;
  // One edit over the last word: the words corrected along with it before it are undone with it,
  // but the rules they would teach are the word's, the one the correction was made for.
  const Correction last = stream.withoutLead();
  const std::size_t start = stream.original.size() - last.original.size();
  record.edits.push_back({{start, stream.original.size()},
                          last.original,
                          std::string(last.correctedWord()),
                          last.margin,
                          stream.targetSourceID,
                          std::string(typedSourceID)});
  record.pooledLanguage = InputSourceID::language(stream.targetSourceID);
  return record;
}

}  // namespace

AppliedCorrection::AppliedCorrection(SelectionCorrection made, std::string scopeID, std::int32_t processID,
                                     std::vector<LayoutTable> tables, std::int64_t at, bool wasForced, bool coveredLine)
    : correction(std::move(made)),
      scope(std::move(scopeID)),
      pid(processID),
      layouts(std::move(tables)),
      appliedAt(at),
      forced(wasForced),
      toLineStart(coveredLine) {
  sortByIdentifier(layouts);
}

AppliedCorrection::AppliedCorrection(const Correction& stream, std::string_view typedSourceID, std::string scopeID,
                                     std::int32_t processID, std::vector<LayoutTable> tables, std::int64_t at)
    : AppliedCorrection(liveRecord(stream, typedSourceID), std::move(scopeID), processID, std::move(tables), at, false,
                        false) {}

std::vector<CorrectionJournal::Rule> CorrectionJournal::rules(const SelectionCorrection& correction,
                                                              std::span<const LayoutTable> layouts) {
  std::vector<Rule> out;
  for (const Edit& edit : correction.edits) {
    if (!hasLetterOrNumber(edit.original)) continue;
    const auto table = std::find_if(layouts.begin(), layouts.end(),
                                    [&](const LayoutTable& t) { return t.sourceID() == edit.typedSourceID; });
    auto key = table != layouts.end() ? ExceptionKey::fromText(edit.original, *table)
                                      : ExceptionKey::fromString(edit.original);
    if (!key) continue;
    if (std::any_of(out.begin(), out.end(), [&](const Rule& r) { return r.key == *key; })) continue;
    out.push_back({std::move(*key), edit.original});
  }
  return out;
}

std::vector<ExceptionKey> CorrectionJournal::keys(const SelectionCorrection& correction,
                                                  std::span<const LayoutTable> layouts) {
  std::vector<ExceptionKey> out;
  for (Rule& rule : rules(correction, layouts)) out.push_back(std::move(rule.key));
  return out;
}

std::vector<CorrectionJournal::Rule> CorrectionJournal::rules(const AppliedCorrection& applied) {
  if (applied.forced) return {};
  return rules(applied.correction, applied.layouts);
}

std::vector<Escalation> CorrectionJournal::recordUndo(const AppliedCorrection& applied, ExceptionIndex& index,
                                                      std::int64_t at) {
  std::vector<Escalation> out;
  for (const Rule& rule : rules(applied)) {
    if (auto escalation = index.recordUndo(rule.key, applied.scope, at)) out.push_back(std::move(*escalation));
  }
  return out;
}

void CorrectionJournal::neverCorrect(const Rule& rule, std::string_view scope, ExceptionIndex& index, std::int64_t at) {
  const ExceptionRow row = ExceptionRow::hardSkip(rule.key, std::string(scope), rule.sample, at);
  index.add(std::span<const ExceptionRow>(&row, 1));
}

}  // namespace morvelt::layout

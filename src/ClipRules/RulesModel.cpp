#include "ClipRules/RulesModel.h"

#include <algorithm>
#include <map>

#include "ClipCore/TextDomain.h"
#include "LayoutCore/ExceptionIndex.h"
#include "Platform/Base/Localization.h"

namespace morvelt::rules::RulesModel {

std::vector<HardRule> hardRules(const std::vector<ExceptionRow>& rows) {
  struct Entry {
    const ExceptionRow* row;
    std::string idText;
  };
  std::vector<Entry> entries;
  for (const auto& row : rows) {
    if (row.kind == ExceptionRow::Kind::hardSkip) entries.push_back({&row, row.id.uppercased()});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.row->createdAt != b.row->createdAt) return a.row->createdAt > b.row->createdAt;
    return a.idText > b.idText;
  });
  std::vector<HardRule> rules;
  rules.reserve(entries.size());
  for (const auto& e : entries) {
    rules.push_back({e.row->id, e.row->sampleText.value_or("\u2014"), e.row->scope, e.row->createdAt});
  }
  return rules;
}

std::vector<PenaltyGroup> penalties(const std::vector<ExceptionRow>& rows) {
  std::map<std::string, PenaltyGroup> groups;
  for (const auto& row : rows) {
    if (row.kind != ExceptionRow::Kind::bias) continue;
    auto [it, inserted] = groups.try_emplace(row.scope, PenaltyGroup{row.scope, 0, row.bias, 0});
    auto& group = it->second;
    ++group.count;
    group.strongest = std::max(group.strongest, row.bias);
    group.undos += row.undoCount;
  }
  std::vector<PenaltyGroup> out;
  out.reserve(groups.size());
  for (auto& [scope, group] : groups) out.push_back(std::move(group));
  // The map already orders by scope; a stable sort keeps that order among equal strengths.
  std::stable_sort(out.begin(), out.end(),
                   [](const PenaltyGroup& a, const PenaltyGroup& b) { return a.strongest > b.strongest; });
  return out;
}

MenuRules menuRules(const std::vector<ExceptionRow>& rows, std::string_view here, std::int64_t limit) {
  auto all = hardRules(rows);
  std::stable_partition(all.begin(), all.end(),
                        [&](const HardRule& rule) { return rule.scope.empty() || rule.scope == here; });
  const auto cap = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
  MenuRules result;
  if (all.size() > cap) {
    result.more = static_cast<std::int64_t>(all.size() - cap);
    all.resize(cap);
  }
  result.shown = std::move(all);
  return result;
}

std::vector<ExceptionRow> removing(const Uuid& id, const std::vector<ExceptionRow>& rows) {
  std::vector<ExceptionRow> out;
  out.reserve(rows.size());
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(out), [&](const ExceptionRow& r) { return r.id != id; });
  return out;
}

std::vector<ExceptionRow> clearingPenalties(std::string_view scope, const std::vector<ExceptionRow>& rows) {
  std::vector<ExceptionRow> out;
  out.reserve(rows.size());
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
               [&](const ExceptionRow& r) { return !(r.kind == ExceptionRow::Kind::bias && r.scope == scope); });
  return out;
}

std::vector<ExceptionRow> withLearned(const std::vector<ExceptionRow>& stored,
                                      const std::vector<ExceptionRow>& learned) {
  std::vector<ExceptionRow> out = stored;
  const auto sameRule = [](const ExceptionRow& a, const ExceptionRow& b) {
    return a.kind == b.kind && a.scope == b.scope && a.stringHash == b.stringHash && a.keySeqHash == b.keySeqHash;
  };
  for (const ExceptionRow& row : learned) {
    if (std::any_of(out.begin(), out.end(), [&](const ExceptionRow& r) { return r.id == row.id; })) continue;
    const auto same = std::find_if(out.begin(), out.end(), [&](const ExceptionRow& r) { return sameRule(r, row); });
    if (same == out.end()) {
      out.push_back(row);
    } else if (row.kind == ExceptionRow::Kind::bias) {
      same->bias = std::min(same->bias + row.bias, layout::ExceptionIndex::biasCap);
      same->undoCount += row.undoCount;
      same->updatedAt = std::max(same->updatedAt, row.updatedAt);
      if (row.offeredInWindow == true) same->offeredInWindow = true;
    }
  }
  return out;
}

std::optional<std::string> rejection(std::string_view word, const std::vector<ExceptionRow>& existing) {
  const std::string normalised = ExceptionKey::normalise(word);
  if (normalised.empty()) return l10n::localized(clip::textDomain, "an empty word");
  const std::uint64_t hash = layout::StableHash::of(normalised);
  const bool exists = std::any_of(existing.begin(), existing.end(), [&](const ExceptionRow& r) {
    return r.kind == ExceptionRow::Kind::hardSkip && r.scope.empty() && r.stringHash == hash;
  });
  if (exists) return l10n::localized(clip::textDomain, "that word is already an exception");
  return std::nullopt;
}

std::optional<ExceptionKey> key(std::string_view word, const std::vector<layout::LayoutTable>& layouts) {
  for (const auto& layout : layouts) {
    auto candidate = ExceptionKey::fromText(word, layout);
    if (candidate && candidate->keySeq) return candidate;
  }
  return ExceptionKey::fromString(word);
}

std::ostream& operator<<(std::ostream& os, const HardRule& rule) {
  return os << "HardRule(" << rule.id.uppercased() << ", \"" << rule.word << "\", \"" << rule.scope << "\", "
            << rule.createdAt << ")";
}

std::ostream& operator<<(std::ostream& os, const PenaltyGroup& group) {
  return os << "PenaltyGroup(\"" << group.scope << "\", " << group.count << ", " << group.strongest << ", "
            << group.undos << ")";
}

}  // namespace morvelt::rules::RulesModel

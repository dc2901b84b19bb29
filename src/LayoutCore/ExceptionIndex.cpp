#include "LayoutCore/ExceptionIndex.h"

#include <algorithm>

namespace morvelt::layout {
namespace {

bool inScope(const ExceptionRow& row, std::string_view scope) noexcept {
  return row.scope.empty() || row.scope == scope;
}

// Look-ups test the hashes before the scope: most rows fail on a number compare.

}  // namespace

std::vector<ExceptionRow> ExceptionIndex::rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

void ExceptionIndex::reload(std::vector<ExceptionRow> rows) {
  std::lock_guard lock(mutex_);
  rows_ = std::move(rows);
}

void ExceptionIndex::add(std::span<const ExceptionRow> rows) {
  std::lock_guard lock(mutex_);
  rows_.insert(rows_.end(), rows.begin(), rows.end());
}

bool ExceptionIndex::isHardSkipped(const ExceptionKey& key, std::string_view scope) const {
  const auto seqHash = key.keySeqHash();
  const auto textHash = key.stringHash();
  std::lock_guard lock(mutex_);
  return std::any_of(rows_.begin(), rows_.end(), [&](const ExceptionRow& row) {
    return row.kind == ExceptionRow::Kind::hardSkip && row.matches(key, seqHash, textHash) && inScope(row, scope);
  });
}

double ExceptionIndex::bias(const ExceptionKey& key, std::string_view scope) const {
  const auto seqHash = key.keySeqHash();
  const auto textHash = key.stringHash();
  std::lock_guard lock(mutex_);
  double sum = 0;
  for (const ExceptionRow& row : rows_) {
    if (row.kind == ExceptionRow::Kind::bias && row.matches(key, seqHash, textHash) && inScope(row, scope)) {
      sum += row.bias;
    }
  }
  return sum;
}

std::optional<Escalation> ExceptionIndex::recordUndo(const ExceptionKey& key, std::string_view scope, std::int64_t at) {
  const auto seqHash = key.keySeqHash();
  const auto textHash = key.stringHash();
  // Made before taking the lock, so the lock is never held across the random source.
  ExceptionRow fresh = ExceptionRow::makeBias(key, std::string(scope), biasPerUndo, 1, at);

  std::lock_guard lock(mutex_);
  const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const ExceptionRow& row) {
    return row.kind == ExceptionRow::Kind::bias && row.scope == scope && row.matches(key, seqHash, textHash);
  });
  if (found == rows_.end()) {
    rows_.push_back(std::move(fresh));
    return std::nullopt;
  }
  ExceptionRow& row = *found;
  row.bias = std::min(row.bias + biasPerUndo, biasCap);
  row.updatedAt = at;
  const std::int64_t windowStart = row.windowStart.value_or(row.createdAt);
  // A time before the window start (a clock moved back) counts as inside the window.
  if (at - windowStart <= escalationWindow) {
    row.undoCount += 1;
  } else {
    row.windowStart = at;
    row.undoCount = 1;
    row.offeredInWindow = false;
  }
  if (row.undoCount >= undosBeforeAsking && row.offeredInWindow != true) {
    row.offeredInWindow = true;
    return Escalation{key, std::string(scope), row.undoCount};
  }
  return std::nullopt;
}

void ExceptionIndex::accepted(std::span<const ExceptionKey> keys, std::string_view scope, std::int64_t at) {
  struct Hashed {
    const ExceptionKey* key;
    std::optional<std::uint64_t> seq;
    std::uint64_t text;
  };
  std::vector<Hashed> hashed;
  hashed.reserve(keys.size());
  for (const ExceptionKey& k : keys) hashed.push_back({&k, k.keySeqHash(), k.stringHash()});

  std::lock_guard lock(mutex_);
  for (ExceptionRow& row : rows_) {
    if (row.kind != ExceptionRow::Kind::bias || !inScope(row, scope)) continue;
    const bool matched = std::any_of(hashed.begin(), hashed.end(),
                                     [&](const Hashed& h) { return row.matches(*h.key, h.seq, h.text); });
    if (matched) {
      row.bias *= biasDecayFactor;
      row.updatedAt = at;
    }
  }
  std::erase_if(rows_,
                [](const ExceptionRow& row) { return row.kind == ExceptionRow::Kind::bias && row.bias < biasFloor; });
}

}  // namespace morvelt::layout

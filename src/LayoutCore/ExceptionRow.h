#pragma once
// One learned exception: a never-correct rule (hard skip) or a penalty learned from undone
// corrections (bias), keyed by what the user typed. The same record is what the rules
// database stores.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "LayoutCore/ExceptionKey.h"
#include "Platform/Base/Uuid.h"

namespace morvelt::layout {

struct ExceptionRow {
  enum class Kind : std::uint8_t { hardSkip = 0, bias = 1 };

  Uuid id;
  // Bundle identifier of the application the row applies to; empty means every application.
  std::string scope;
  // The key's key sequence: hard-skip rows store it, rows learned from undos do not.
  std::optional<std::vector<std::uint8_t>> keySeq;
  std::optional<std::uint64_t> keySeqHash;
  std::uint64_t stringHash = 0;
  Kind kind = Kind::bias;
  // The learned penalty; 0 on hard skips.
  double bias = 0;
  // Undos counted in the current window; 0 on hard skips.
  std::int64_t undoCount = 0;
  // The word as typed, for display; set on hard skips made from a correction.
  std::optional<std::string> sampleText;
  std::int64_t createdAt = 0;  // milliseconds since 1970
  std::int64_t updatedAt = 0;
  // Start of the current undo window; absent: the window began at createdAt.
  std::optional<std::int64_t> windowStart;
  // Whether a never-correct offer was made in the current window; absent reads as false.
  std::optional<bool> offeredInWindow;

  // A never-correct rule for the key (with its key sequence when it has one).
  [[nodiscard]] static ExceptionRow hardSkip(const ExceptionKey& key, std::string scope,
                                             std::optional<std::string> sampleText, std::int64_t at);
  // A learned penalty for the key (hashes only, no key sequence).
  [[nodiscard]] static ExceptionRow makeBias(const ExceptionKey& key, std::string scope, double value,
                                             std::int64_t undoCount, std::int64_t at);

  // Whether the row applies to the key, by key sequence or by text. A hard skip that keeps
  // its key sequence covers exactly that sequence when the typed word has one.
  [[nodiscard]] bool matches(const ExceptionKey& key) const noexcept;
  // The same with the key's hashes computed once by the caller.
  [[nodiscard]] bool matches(const ExceptionKey& key, std::optional<std::uint64_t> keySeqHashOfKey,
                             std::uint64_t stringHashOfKey) const noexcept;

  friend bool operator==(const ExceptionRow&, const ExceptionRow&) = default;
};

// The stored form: one object whose keys are the field names; "keySeq", "keySeqHash",
// "sampleText", "windowStart" and "offeredInWindow" only when present; hashes as exact
// unsigned 64-bit integers; "id" in upper-case hexadecimal. Decoding throws
// nlohmann::json::exception on a missing key, a wrong type or a kind other than 0 or 1.
void to_json(nlohmann::json& j, const ExceptionRow& row);
void from_json(const nlohmann::json& j, ExceptionRow& row);

}  // namespace morvelt::layout

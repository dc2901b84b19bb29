#pragma once
// The clipboard database ("clip.db"): its tables, indexes, full-text index and triggers as
// constant statements, created version by version, and the connection statements both
// databases run when they open.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::clip::ClipSchema {

inline constexpr std::int64_t version = 2;
inline constexpr std::int64_t detectorVersion = 1;
// The bundle identifier recorded for a source without one.
inline constexpr std::string_view unknownBundleID = "?unknown";
// The tokenizer options of the full-text index (55 bytes).
extern const std::string_view tokenize;

// Version 1: seven tables, ten indexes, the full-text table and three triggers (21 statements).
const std::vector<std::string>& tables();
const std::vector<std::string>& indexes();
const std::vector<std::string>& fts();
const std::vector<std::string>& triggers();
const std::vector<std::string>& migrationV1();
// Version 2: the application icon table.
const std::vector<std::string>& migrationV2();
const std::map<std::int64_t, std::vector<std::string>>& migrations();

// The seven connection statements, the key first: "PRAGMA key" in SQLCipher's raw-key form,
// page size, incremental auto-vacuum, write-ahead log, synchronous NORMAL, foreign keys, busy
// time-out. `hexKey` must already have passed `DatabaseKey::isValid`.
std::vector<std::string> connectionPragmas(std::string_view hexKey);

}  // namespace morvelt::clip::ClipSchema

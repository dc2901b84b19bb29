#pragma once
// The rules database ("rules.db"): learned exceptions, application profiles, transform chains
// and snippets, as constant statements created version by version.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace morvelt::clip::RulesSchema {

inline constexpr std::int64_t version = 3;

// Version 1: schema_version, app_profile, word_exception and their three indexes.
const std::vector<std::string>& tables();
const std::vector<std::string>& indexes();
// Version 2: transform_chain and its two indexes.
const std::vector<std::string>& transformTables();
// Version 3: snippet and its two indexes.
const std::vector<std::string>& snippetTables();
const std::map<std::int64_t, std::vector<std::string>>& migrations();

}  // namespace morvelt::clip::RulesSchema
